// Frames written the way capture programs write them: rows stored bottom-up, Bayer offsets,
// BZERO, float samples (colour cubes: OpenCV demosaics 8 and 16-bit mosaics only), EXPOSURE for EXPTIME, EXIF in JPEG and TIFF, the frames' own dates.
// Each goes through the pre-process chain and the stacker as a session runs them; the stack
// must show the scene the right way up in its own colours, and carry the frames' exposure and
// dates into the linear FITS.

#include "image_fixtures.h"
#include "message_recorder.h"
#include "step_stacker.h"
#include "temp_home.h"

#include "core/config.h"
#include "model/array_utils.h"
#include "output/linear_fits_writer.h"
#include "processing/intake/pre_process.h"
#include "readers/fits_orientation.h"
#include "readers/readers.h"

#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace nightloom;

namespace {

constexpr int ROWS = 32;
constexpr int COLUMNS = 48;
constexpr float BRIGHT = 40000;
constexpr float DARK = 2000;

// Red top left, green top right, blue bottom left, white bottom right.
cv::Vec3f scene_at(int row, int column) {
    const bool top = row < ROWS / 2;
    const bool left = column < COLUMNS / 2;
    if (top && left) return {BRIGHT, DARK, DARK};
    if (top) return {DARK, BRIGHT, DARK};
    if (left) return {DARK, DARK, BRIGHT};
    return {BRIGHT, BRIGHT, BRIGHT};
}

// The scene as a sensor behind that filter pattern reads it, top row first.
cv::Mat mosaic(const QString& pattern, int depth = CV_16U) {
    cv::Mat sensor(ROWS, COLUMNS, CV_32F);
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            const QChar colour = pattern[(row % 2) * 2 + column % 2];
            sensor.at<float>(row, column) = scene_at(row, column)[QStringLiteral("RGB").indexOf(colour)];
        }
    cv::Mat converted;
    sensor.convertTo(converted, depth);
    return converted;
}

// Rows x columns x 3, in blue, green, red order for OpenCV's writers, scaled to the depth.
cv::Mat scene_bgr(int depth) {
    cv::Mat bgr(ROWS, COLUMNS, CV_32FC3);
    for (int row = 0; row < ROWS; ++row)
        for (int column = 0; column < COLUMNS; ++column) {
            const cv::Vec3f rgb = scene_at(row, column);
            bgr.at<cv::Vec3f>(row, column) = {rgb[2], rgb[1], rgb[0]};
        }
    cv::Mat converted;
    bgr.convertTo(converted, depth, depth == CV_8U ? 255.0 / 65535 : 1.0);
    return converted;
}

// Planes x rows x columns, red first, as colour FITS cubes hold them.
cv::Mat scene_cube(int depth) {
    cv::Mat cube = arrays::make({3, ROWS, COLUMNS}, CV_32F);
    for (int plane = 0; plane < 3; ++plane)
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column)
                arrays::plane(cube, plane).at<float>(row, column) = scene_at(row, column)[plane];
    cv::Mat converted;
    cube.convertTo(converted, depth);
    return converted;
}

cv::Mat upside_down(const cv::Mat& data) {
    cv::Mat flipped = data.clone();
    to_top_down(flipped, {.bottom_up = true});
    return flipped;
}

// Runs the frames through the pre-process chain and the stacker; gives the last stack result.
class SessionChain {
public:
    SessionChain() : _stages(make_pre_process_stages(_profile, IntakeSettings::current())), _stacker(_queue, _profile) {
        _stacker.set_align_before_stack(false);
    }

    ImagePtr stack(const QStringList& paths) {
        QSignalSpy results(&_stacker, &Stacker::new_result_signal);
        for (const QString& path : paths) {
            QueueItem current = path;
            for (const ProcessorPtr& stage : _stages) current = stage->process_image(current);
            const ImagePtr frame = image_in(current);
            if (!frame) return nullptr;
            _stacker.step(frame);
        }
        return results.isEmpty() ? nullptr : results.last().at(0).value<ImagePtr>();
    }

private:
    VisualProfile _profile;
    SignalingQueue _queue;
    std::vector<ProcessorPtr> _stages;
    StepStacker _stacker;
};

// The red, green and blue of the stack in the middle of one quadrant.
cv::Vec3f colour_in(const Image& stack, int row, int column) {
    cv::Vec3f colour;
    for (int plane = 0; plane < 3; ++plane) colour[plane] = arrays::plane(stack.data, plane).at<float>(row, column);
    return colour;
}

std::optional<QString> fits_card(const QString& path, const char* key) {
    fitsfile* file = nullptr;
    int status = 0;
    fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
    char value[FLEN_VALUE] = {};
    const bool found = fits_read_key(file, TSTRING, key, value, nullptr, &status) == 0;
    int close_status = 0;
    fits_close_file(file, &close_status);
    return found ? std::optional<QString>(QString::fromLatin1(value)) : std::nullopt;
}

class CaptureHabits : public ::testing::Test {
protected:
    void SetUp() override { config::setup(); }
    TempHome home;
};

}  // namespace

TEST_F(CaptureHabits, EveryLayoutStacksRightWayUpInItsOwnColours) {
    using Keywords = fixtures::FitsKeywords;
    const auto fits = [](cv::Mat data, int bitpix, Keywords keywords) {
        return [=](const QString& path) { fixtures::write_fits(path, data, bitpix, keywords); };
    };
    const auto picture = [](int depth, std::optional<std::pair<int, int>> exif) {
        return [=](const QString& path) {
            ASSERT_TRUE(cv::imwrite(path.toStdString(), scene_bgr(depth), {cv::IMWRITE_JPEG_QUALITY, 98}));
            if (exif) fixtures::add_exif_exposure_time(path, exif->first, exif->second);
        };
    };
    struct Habit {
        const char* name;
        const char* suffix;
        std::function<void(const QString&)> write;
        std::optional<double> exposure;  // of one frame
    };
    const std::vector<Habit> habits{
        {"unsigned 16-bit with BZERO, top-down", ".fits",
         fits(mosaic("RGGB"), USHORT_IMG, {.bayer_pattern = "RGGB", .exposure_time = 30}), 30},
        {"stored bottom-up", ".fits",
         fits(upside_down(mosaic("RGGB")), USHORT_IMG,
              {.bayer_pattern = "RGGB", .exposure_time = 30, .cards = {{"ROWORDER", "'BOTTOM-UP'"}}}),
         30},
        {"pattern one column in", ".fits",
         fits(mosaic("GRBG"), USHORT_IMG, {.bayer_pattern = "RGGB", .exposure_time = 30, .cards = {{"XBAYROFF", "1"}}}),
         30},
        {"pattern one row in", ".fits",
         fits(mosaic("GBRG"), USHORT_IMG, {.bayer_pattern = "RGGB", .exposure_time = 30, .cards = {{"YBAYROFF", "1"}}}),
         30},
        {"bottom-up with both offsets", ".fits",
         fits(upside_down(mosaic("BGGR")), USHORT_IMG,
              {.bayer_pattern = "RGGB",
               .exposure_time = 30,
               .cards = {{"ROWORDER", "'BOTTOM-UP'"}, {"XBAYROFF", "1"}, {"YBAYROFF", "1"}}}),
         30},
        {"EXPOSURE instead of EXPTIME", ".fits",
         fits(mosaic("RGGB"), USHORT_IMG, {.bayer_pattern = "RGGB", .cards = {{"EXPOSURE", "20.5"}}}), 20.5},
        {"float colour cube stored bottom-up", ".fits",
         fits(upside_down(scene_cube(CV_32F)), FLOAT_IMG,
              {.exposure_time = 10, .cards = {{"ROWORDER", "'BOTTOM-UP'"}}}),
         10},
        {"JPEG with EXIF", ".jpg", picture(CV_8U, std::pair{1, 4}), 0.25},
        {"16-bit TIFF with EXIF", ".tif", picture(CV_16U, std::pair{30, 1}), 30},
        {"PNG without exposure", ".png", picture(CV_16U, std::nullopt), std::nullopt},
    };
    for (const Habit& habit : habits) {
        SCOPED_TRACE(habit.name);
        const QString frame = home.file(QStringLiteral("frame") + QLatin1String(habit.suffix));
        habit.write(frame);
        MessageRecorder messages;
        SessionChain chain;
        const ImagePtr stack = chain.stack({frame, frame});
        ASSERT_TRUE(stack) << messages.all().join('\n').toStdString();
        ASSERT_EQ(arrays::shape_text(stack->data), QStringLiteral("(3, 32, 48)"));
        // Quadrant middles: red top left, green top right, blue bottom left, white bottom right.
        const cv::Vec3f red = colour_in(*stack, 8, 12), green = colour_in(*stack, 8, 36);
        const cv::Vec3f blue = colour_in(*stack, 24, 12), white = colour_in(*stack, 24, 36);
        for (const auto& [colour, bright] : {std::pair{red, 0}, {green, 1}, {blue, 2}})
            for (int other = 0; other < 3; ++other)
                if (other != bright) EXPECT_GT(colour[bright], 5 * colour[other]) << colour << " channel " << bright;
        EXPECT_LT(std::max({white[0], white[1], white[2]}), 1.2F * std::min({white[0], white[1], white[2]})) << white;

        ASSERT_TRUE(stack->stack_record);
        EXPECT_EQ(stack->stack_record->exposure_known, habit.exposure.has_value());
        EXPECT_DOUBLE_EQ(stack->stack_record->total_exposure, 2 * habit.exposure.value_or(0));
        const QString output = home.file(QStringLiteral("stack.fits"));
        QFile::remove(output);
        ASSERT_TRUE(write_linear_fits(*stack, output).success);
        EXPECT_EQ(fits_card(output, "EXPTIME").has_value(), habit.exposure.has_value())
            << "no frame knew its exposure: none is written, not zero";
    }
}

TEST_F(CaptureHabits, TheStackTakesItsDatesFromTheFramesOwnHeaders) {
    const QString first = home.file(QStringLiteral("first.fits"));
    const QString second = home.file(QStringLiteral("second.fits"));
    const QString older_style = home.file(QStringLiteral("older_style.fits"));
    fixtures::write_fits(
        first, mosaic("RGGB"), USHORT_IMG,
        {.bayer_pattern = "RGGB", .cards = {{"DATE-OBS", "'2026-12-15T21:00:10.250'"}, {"EXPOSURE", "30"}}});
    fixtures::write_fits(second, mosaic("RGGB"), USHORT_IMG,
                         {.bayer_pattern = "RGGB",
                          .exposure_time = 30,
                          .cards = {{"DATE-OBS", "'2026-12-15T21:01:00'"}, {"DATE-END", "'2026-12-15T21:01:31.5'"}}});
    // The date and the time apart, and written before the others.
    fixtures::write_fits(older_style, mosaic("RGGB"), USHORT_IMG,
                         {.bayer_pattern = "RGGB",
                          .exposure_time = 30,
                          .cards = {{"DATE-OBS", "'2026-12-15'"}, {"TIME-OBS", "'20:59:00'"}, {"OBJECT", "'M 42  '"}}});
    SessionChain chain;
    const ImagePtr stack = chain.stack({first, second, older_style});
    ASSERT_TRUE(stack && stack->stack_record);
    const QString output = home.file(QStringLiteral("stack.fits"));
    ASSERT_TRUE(write_linear_fits(*stack, output).success);
    EXPECT_EQ(fits_card(output, "DATE-OBS"), QStringLiteral("2026-12-15T20:59:00.000"));
    EXPECT_EQ(fits_card(output, "DATE-END"), QStringLiteral("2026-12-15T21:01:31.500"));
    EXPECT_EQ(fits_card(output, "EXPTIME").value_or(QString()).toDouble(), 90.0);
    // The newest frame's target names the stack, for the offer to continue it.
    EXPECT_EQ(stack->object_name, std::optional(QStringLiteral("M 42")));
}

TEST(FitsOrientation, PatternsShiftByTheirOffsets) {
    const struct {
        int columns, rows;
        const char* expected;
    } cases[] = {{0, 0, "RGGB"}, {1, 0, "GRBG"}, {0, 1, "GBRG"}, {1, 1, "BGGR"}, {-1, 3, "BGGR"}, {2, 2, "RGGB"}};
    for (const auto& test : cases)
        EXPECT_EQ(shifted_bayer_pattern(QStringLiteral("RGGB"), test.columns, test.rows), QLatin1String(test.expected))
            << test.columns << " " << test.rows;
    EXPECT_EQ(shifted_bayer_pattern(QStringLiteral("RGB"), 1, 0), QStringLiteral("RGB")) << "no 2 x 2 pattern";
}

TEST_F(CaptureHabits, ABottomUpFramesPatternIsReadWhicheverRowsItWasStatedFor) {
    // A sky that is redder than it is blue, with its noise, seen behind RGGB: no two
    // photosites of the cell but the greens agree.
    const auto sky_mosaic = [] {
        cv::Mat sensor(ROWS, COLUMNS, CV_32F);
        cv::RNG noise(5);
        for (int row = 0; row < ROWS; ++row)
            for (int column = 0; column < COLUMNS; ++column) {
                const double level[] = {1500, 1200, 1200, 900};
                sensor.at<float>(row, column) =
                    static_cast<float>(level[(row % 2) * 2 + column % 2] + noise.gaussian(20));
            }
        cv::Mat converted;
        sensor.convertTo(converted, CV_16U);
        return converted;
    };
    const struct {
        const char* name;
        bool stored_bottom_up;
        const char* stated;  // BAYERPAT
        const char* read;
    } cases[] = {
        // N.I.N.A., SharpCap, Ekos, ASIAIR: top-down, the pattern of the top row first.
        {"top-down", false, "RGGB", "RGGB"},
        {"bottom-up, stated for the picture as shown", true, "RGGB", "RGGB"},
        {"bottom-up, stated for the rows as stored", true, "GBRG", "RGGB"},
        // A top-down frame is never second-guessed, whatever its sky looks like.
        {"top-down, stated wrong", false, "GBRG", "GBRG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.file(QStringLiteral("sky.fits"));
        QFile::remove(path);
        fixtures::FitsKeywords keywords{.bayer_pattern = c.stated};
        if (c.stored_bottom_up) keywords.cards = {{"ROWORDER", "'BOTTOM-UP'"}};
        fixtures::write_fits(path, c.stored_bottom_up ? upside_down(sky_mosaic()) : sky_mosaic(), USHORT_IMG, keywords);
        const ImagePtr frame = _read_fit_image(path);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->bayer_pattern, QLatin1String(c.read));
    }
}
