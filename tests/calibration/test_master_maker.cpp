// Masters made from the simulated sensor's frames, held against its truth: noise down by the
// square root of the frames' number, hot pixels found, outliers left out, flats even per
// colour, and frames that do not agree refused by name.

#include "calibration_frames.h"

#include "calibration/master_maker.h"
#include "cli/simulator/frame_writer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace nightloom;
using namespace calibration_test;
using simulator::CalibrationFrameKind;

namespace {

// Simulated frames are written into a temporary folder, combined by make_master, and the master is
// read back from disk and compared with the signal functions the simulator built the frames from.
// Most tests follow one path: fill a Frames description, write it, pass the paths on in a
// MasterRequest, then check pixels, header facts or the exception thrown. The comparison holds
// only while the truth is computed with the same size, conditions and seed as the frames. A flat
// needs its bias master made first, because the request refers to that master by path.
double spread(const cv::Mat& values) {
    cv::Scalar mean, deviation;
    cv::meanStdDev(values, mean, deviation);
    return deviation[0];
}

// Takes its own copy because nth_element reorders the values; callers go on using theirs in the
// original order. The input must not be empty, and an even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
float median(std::vector<float> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

class MasterTest : public ::testing::Test {
protected:
    // Must stay declared before folder, whose initialiser reads its path. The directory and the
    // masters in it go when the fixture is destroyed, so no test sees another's files.
    QTemporaryDir dir;
    QDir folder{dir.path()};
};

TEST_F(MasterTest, DarkIsTheTruthWithNoiseDownBySquareRootOfTheFramesAndItsHotPixelsCounted) {
    Frames darks;
    darks.count = 16;
    darks.mosaic = false;
    darks.conditions.exposure = 30;
    QStringList paths = write_frames(folder, darks);
    // A second of the frames at another temperature: the header tells their mean.
    Frames warmer = darks;
    warmer.count = 1;
    // Continues the numbering after frames 0 to 15; file names carry the index, so starting again
    // at 0 would reuse the first frame's name.
    warmer.first_index = 16;
    warmer.conditions.temperature = -9;
    paths += write_frames(folder, warmer);

    MasterRequest request;
    request.kind = MasterKind::dark;
    request.frames = paths;
    request.output = folder.filePath("master.fits");
    request.strip_bytes = 64 * 1024;  // many strips: their seams must not show
    int strips = 0;
    request.progress = [&strips](int, int) { ++strips; };
    const FrameFacts facts = make_master(request);
    EXPECT_GT(strips, 10);

    cv::Mat truth = simulator::dark_signal(SIZE, darks.conditions) + simulator::SENSOR_BIAS;
    const cv::Mat master = read_pixels(request.output);
    const cv::Mat hot = simulator::hot_pixel_mask(SIZE, darks.conditions.seed);
    const cv::Mat cold = ~hot;
    cv::Mat single = read_pixels(paths.front());
    cv::Mat single_error = single - truth, master_error = master - truth;
    // Hot pixels are zeroed in both error images alike, so a few extreme values cannot dominate
    // either spread.
    single_error.setTo(0, hot);
    master_error.setTo(0, hot);
    // 17 frames, one of them a degree warmer: the noise falls by about 4.
    const double ratio = spread(single_error) / spread(master_error);
    // The square root of 17 is 4.12, inside both limits. The upper limit matters as well:
    // averaging 17 frames cannot honestly lower the noise much further than that.
    EXPECT_GT(ratio, 3.4);
    EXPECT_LT(ratio, 4.8);
    // The spread is blind to a constant offset, since it is measured about the mean, so the level
    // is checked separately over the cold pixels.
    EXPECT_LT(std::abs(cv::mean(master_error, cold)[0]), 0.2);

    const FrameFacts written = read_frame_facts(request.output);
    EXPECT_EQ(written.image_type, "MASTER DARK");
    EXPECT_EQ(written.combined, 17);
    EXPECT_DOUBLE_EQ(*written.exposure, 30);
    // Sixteen frames at -10 and one at -9 add up to -169, and -169 / 17 is -10 + 1/17, about
    // -9.94.
    EXPECT_NEAR(*written.temperature, -10 + 1.0 / 17, 1e-9);
    EXPECT_DOUBLE_EQ(*written.gain, 100);
    EXPECT_EQ(written.observed, QDateTime(QDate(2026, 1, 15), QTime(20, 0), Qt::UTC));
    // The truth's hot pixels, and perhaps one of the noise's own.
    EXPECT_NEAR(*written.hot_pixels, cv::countNonZero(hot), 1);
    EXPECT_EQ(facts.hot_pixels, written.hot_pixels);
}

TEST_F(MasterTest, AnOutlierInOneFrameIsLeftOut) {
    Frames biases;
    biases.kind = CalibrationFrameKind::bias;
    biases.count = 7;
    biases.mosaic = false;
    biases.conditions.exposure = 0;
    QStringList paths = write_frames(folder, biases);
    // A cosmic ray in the last frame.
    cv::Mat struck = read_pixels(paths.back());
    // Only one frame of seven is struck. A plain mean would pass on a seventh of the excess, so
    // the tolerance of 6 below would already be broken by a strike 42 counts above the bias.
    struck.at<float>(40, 50) = 20000;
    cv::Mat frame;
    struck.convertTo(frame, CV_16U);
    // Written over the last frame's own path, so the list of paths stays valid and the count stays
    // at seven.
    simulator::write_frame(frame, simulator::FrameFormat::Fits, 0, paths.back(),
                           simulator::CaptureCards{"BIAS", -10, 100, QDateTime::currentDateTimeUtc()});
    MasterRequest request;
    request.kind = MasterKind::bias;
    request.frames = paths;
    request.output = folder.filePath("bias.fits");
    make_master(request);
    EXPECT_NEAR(read_pixels(request.output).at<float>(40, 50), simulator::SENSOR_BIAS, 6);
}

TEST_F(MasterTest, FlatLosesItsBiasAndEachColourIsNormalisedToOne) {
    Frames biases;
    biases.kind = CalibrationFrameKind::bias;
    biases.conditions.exposure = 0;
    MasterRequest bias;
    bias.kind = MasterKind::bias;
    bias.frames = write_frames(folder, biases);
    bias.output = folder.filePath("bias.fits");
    make_master(bias);

    Frames flats;
    flats.kind = CalibrationFrameKind::flat;
    flats.conditions.exposure = 0.5;
    MasterRequest request;
    request.kind = MasterKind::flat;
    request.frames = write_frames(folder, flats);
    // The flat's offset is taken from this file, so the bias master has to be on disk before the
    // flat is made.
    request.offset_master = bias.output;
    request.output = folder.filePath("flat.fits");
    make_master(request);

    const cv::Mat master = read_pixels(request.output);
    // Uses the seed of the flats; another seed would describe a different response from the one in
    // the frames.
    const cv::Mat response = simulator::light_response(SIZE, flats.conditions.seed);
    // Each photosite of the tile on its own: the master is the response over its colour's median.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            std::vector<float> truth, made;
            for (int y = row; y < SIZE.height; y += 2)
                for (int x = column; x < SIZE.width; x += 2) {
                    truth.push_back(response.at<float>(y, x));
                    made.push_back(master.at<float>(y, x));
                }
            EXPECT_NEAR(median(made), 1.0, 0.01) << row << column;
            // Dividing by the colour's own median puts the truth on the master's scale: a response
            // of 0.8 where the median is 0.9 should appear as 0.889.
            const float level = median(truth);
            double worst = 0;
            // Pairs the values by index, which works because both vectors were filled in the same
            // pixel order and median() sorted only copies.
            for (std::size_t i = 0; i < truth.size(); ++i) worst = std::max(worst, double(std::abs(made[i] - truth[i] / level)));
            EXPECT_LT(worst, 0.03) << row << column;
        }
}

// One way for a frame to differ from the rest. The change is a plain function pointer, so the
// lambdas given for it cannot capture anything.
struct Disagreement {
    const char* name;
    MasterKind kind;
    void (*change)(Frames&);
    const char* expected;
};

class RefusedFrames : public MasterTest, public ::testing::WithParamInterface<Disagreement> {};

TEST_P(RefusedFrames, AreNamedWithTheFigureThatDiffers) {
    Frames frames;
    frames.count = 2;
    frames.kind = GetParam().kind == MasterKind::flat ? CalibrationFrameKind::flat : CalibrationFrameKind::dark;
    QStringList paths = write_frames(folder, frames);
    Frames odd = frames;
    odd.count = 1;
    odd.first_index = 2;
    // Applied to a copy of the agreeing frames' description, so the odd frame differs in this one
    // respect. Its index of 2 is what the message must name, against frame 0 as the reference.
    GetParam().change(odd);
    paths += write_frames(folder, odd);
    MasterRequest request;
    request.kind = GetParam().kind;
    request.frames = paths;
    request.output = folder.filePath("master.fits");
    try {
        make_master(request);
        // FAIL returns from the test at once, so the check on the output file below is reached
        // only after a refusal.
        FAIL() << "the odd frame was combined";
    } catch (const CalibrationError& error) {
        EXPECT_TRUE(error.text().startsWith(QStringLiteral("%1_2.fits does not agree with %1_0.fits: ")
                                                .arg(simulator::kind_text(frames.kind))))
            << error.what();
        EXPECT_TRUE(error.text().contains(QLatin1String(GetParam().expected))) << error.what();
    }
    EXPECT_FALSE(QFile::exists(request.output));
}

INSTANTIATE_TEST_SUITE_P(
    Masters, RefusedFrames,
    ::testing::Values(
        Disagreement{"size", MasterKind::dark, [](Frames& f) { f.size = {200, 160}; }, "size 200x160 against 240x160"},
        Disagreement{"pattern", MasterKind::dark, [](Frames& f) { f.mosaic = false; }, "Bayer pattern '' against 'RGGB'"},
        Disagreement{"gain", MasterKind::flat, [](Frames& f) { f.conditions.gain = 200; }, "gain 200 against 100"},
        Disagreement{"exposure", MasterKind::dark, [](Frames& f) { f.conditions.exposure = 60; },
                     "exposure 60 s against 10 s"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MasterTest, FlatsOfOtherExposuresCombineAndNonFitsFramesAreRefused) {
    Frames flats;
    flats.kind = CalibrationFrameKind::flat;
    flats.count = 2;
    QStringList paths = write_frames(folder, flats);
    flats.first_index = 2;
    // Exposure separates darks but not flats: the same kind of difference is refused for darks in
    // the cases above.
    flats.conditions.exposure = 20;
    paths += write_frames(folder, flats);
    MasterRequest request;
    request.kind = MasterKind::flat;
    request.frames = paths;
    request.output = folder.filePath("flat.fits");
    EXPECT_NO_THROW(make_master(request));

    // The four frames before it have just been combined without complaint, so the added path alone
    // causes the refusal.
    request.frames << folder.filePath("frame.png");
    EXPECT_THROW(make_master(request), CalibrationError);
}

TEST_F(MasterTest, CancelledMasterWritesNothing) {
    Frames darks;
    darks.count = 2;
    // Set before the call, so the request is already cancelled when work begins. The request holds
    // only a pointer, so the flag must outlive make_master.
    std::atomic<bool> cancel{true};
    MasterRequest request;
    request.frames = write_frames(folder, darks);
    request.output = folder.filePath("master.fits");
    request.cancel = &cancel;
    EXPECT_THROW(make_master(request), MasterCancelled);
    EXPECT_FALSE(QFile::exists(request.output));
}

}  // namespace
