// The pre-process chain as the controller builds it, on frames written to disk.

#include "image_fixtures.h"
#include "intake_support.h"
#include "message_recorder.h"
#include "temp_home.h"

#include "core/config.h"
#include "core/signaling_queue.h"
#include "model/array_utils.h"
#include "processing/intake/pre_process.h"

#include <fitsio.h>

#include <gtest/gtest.h>

#include <atomic>

using namespace nightloom;

namespace {
// Runs the stages in the calling thread, with each stage's output as the next stage's input; the
// first one gets the path itself. The loop does not stop when a stage yields nothing, so the later
// stages must cope with an empty item.
ImagePtr run_chain(const std::vector<ProcessorPtr>& stages, const QString& path) {
    QueueItem current = path;
    for (const ProcessorPtr& stage : stages) current = stage->process_image(current);
    return image_in(current);
}
}  // namespace

// The order carries meaning: hot pixels, dark and flat are handled on the raw mosaic, before
// Debayer mixes neighbouring photosites. The calibration stages are in the list even with default
// settings, so switching one off has to happen inside the stage.
TEST(PreProcessChain, StagesInTheirOrder) {
    QStringList names;
    for (const ProcessorPtr& stage : make_pre_process_stages(VisualProfile(), {})) names << stage->class_name();
    EXPECT_EQ(names,
              (QStringList{"FileReader", "HotPixelRemover", "RemoveDark", "RemoveFlat", "LibraryCalibration", "Debayer", "Standardize"}));
}

// Follows one value through the chain: the hot pixel of 60000 is above twice its neighbours' 3000
// and becomes 3000, the dark takes off 1000, and a flat of one uniform level changes nothing,
// which leaves 2000 everywhere.
TEST(PreProcessChain, CalibratedBayerFrameEndsInTheStandardLayout) {
    TempHome home;
    cv::Mat light(16, 20, CV_16U, cv::Scalar(3000));
    light.at<std::uint16_t>(8, 8) = 60000;  // a hot pixel
    const QString light_path = home.file(QStringLiteral("light.fits"));
    fixtures::write_fits(light_path, light, USHORT_IMG, {.bayer_pattern = "RGGB", .exposure_time = 10});
    fixtures::write_fits(home.file(QStringLiteral("dark.fits")), cv::Mat(16, 20, CV_16U, cv::Scalar(1000)), USHORT_IMG);
    fixtures::write_fits(home.file(QStringLiteral("flat.fits")), cv::Mat(16, 20, CV_16U, cv::Scalar(30000)),
                         USHORT_IMG);
    // Filled by position: reordering the fields of IntakeSettings could still compile here, yet
    // switch on something else.
    const IntakeSettings calibration{true, true, home.file(QStringLiteral("dark.fits")), true,
                                     home.file(QStringLiteral("flat.fits"))};

    MessageRecorder messages;
    const ImagePtr image = run_chain(make_pre_process_stages(VisualProfile(), calibration), light_path);
    ASSERT_TRUE(image) << messages.all().join('\n').toStdString();
    EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 16, 20)"));
    EXPECT_EQ(arrays::dtype_name(image->data), QStringLiteral("float32"));
    double minimum = 0, maximum = 0;
    cv::minMaxIdx(arrays::flat_view(image->data), &minimum, &maximum);
    // Equal minimum and maximum prove that every element of all three planes is 2000, the former
    // hot pixel included.
    EXPECT_EQ(minimum, 2000.0);
    EXPECT_EQ(maximum, 2000.0);
    EXPECT_EQ(image->exposure_time, 10.0);
    EXPECT_EQ(image->ticket, light_path);
    // One message each for the light, the dark and the flat.
    EXPECT_EQ(messages.texts(QStringLiteral("INFO")).filter(QStringLiteral("Successful image read")).size(), 3);
    EXPECT_TRUE(messages.texts(QStringLiteral("WARNING")).isEmpty());
}

TEST(PreProcessChain, UnreadableFrameEndsWithoutResultOrPipelineWarning) {
    TempHome home;
    const QString path = home.file(QStringLiteral("notes.fits"));
    fixtures::write_bytes(path, "not a FITS file at all");
    SignalingQueue queue;
    queue.put(path);
    Pipeline pipeline(QStringLiteral("pre-process"), queue, make_pre_process_stages(VisualProfile(), {}));
    // Direct connections run the lambdas in the thread that emits, so no event loop is needed
    // here, and the counters are atomic because this thread reads them meanwhile.
    std::atomic<int> results{0};
    std::atomic<int> handled{0};
    QObject::connect(
        &pipeline, &Pipeline::new_result_signal, &pipeline, [&](const ImagePtr&) { ++results; }, Qt::DirectConnection);
    QObject::connect(
        &pipeline, &Pipeline::waiting_signal, &pipeline, [&] { ++handled; }, Qt::DirectConnection);
    MessageRecorder messages;
    pipeline.start();
    // One queued item should give one waiting signal. The result count is checked only after the
    // pipeline has ended, so a late result could not slip past.
    ASSERT_TRUE(wait_until([&] { return handled == 1; }));
    pipeline.stop();
    ASSERT_TRUE(pipeline.wait(5000));
    EXPECT_EQ(results, 0);
    // The failed read is reported once, as an error; the pipeline adds no warning of its own about
    // the missing result.
    EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).size(), 1);
    EXPECT_TRUE(messages.texts(QStringLiteral("WARNING")).isEmpty());
}

// Mosaics as capture and calibration programs write them beside the usual unsigned 16 bits:
// floats, 32-bit integers, a 12-bit camera's signed 16 bits without BZERO, and patterns in
// any case. Each leaves the chain in colour with every photosite's value where it was.
TEST(PreProcessChain, MosaicsOfEveryTypeAndPatternCaseAreDebayeredWithTheirFluxKept) {
    TempHome home;
    const struct {
        int bitpix;
        const char* pattern;
        // A cv::Point is (x, y), so column comes first: "grbg" has its red site at column 1 of row
        // 0, hence {1, 0}.
        cv::Point red_site;
        cv::Vec3d levels;  // red, green and blue sites
    } cases[] = {
        {FLOAT_IMG, "RGGB", {0, 0}, {0.125, 0.25, 0.5}},
        {LONG_IMG, "grbg", {1, 0}, {100000, 200000, 300000}},
        {SHORT_IMG, "Gbrg", {0, 1}, {1000, 2000, 4095}},
        {DOUBLE_IMG, "bggr ", {1, 1}, {-10.5, 20.25, 30}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.pattern);
        cv::Mat mosaic(8, 12, CV_64F);
        for (int r = 0; r < mosaic.rows; ++r)
            for (int c = 0; c < mosaic.cols; ++c) {
                const bool red_row = (r & 1) == test.red_site.y, red_column = (c & 1) == test.red_site.x;
                // Red sits where both row and column match, blue where neither does, green where
                // just one does. For "grbg", photosite (0, 0) is in the red row but not the red
                // column, so it gets the green level.
                mosaic.at<double>(r, c) = test.levels[red_row && red_column ? 0 : !red_row && !red_column ? 2 : 1];
            }
        // Adding 100 keeps the minus sign of the floating-point BITPIX values out of the file
        // name: -32 gives 68, and 16 gives 116.
        const QString path = home.file(QStringLiteral("light_%1.fits").arg(test.bitpix + 100));
        fixtures::write_fits(path, mosaic, test.bitpix, {.bayer_pattern = test.pattern});
        MessageRecorder messages;
        const ImagePtr image = run_chain(make_pre_process_stages(VisualProfile(), {}), path);
        ASSERT_TRUE(image) << messages.all().join('\n').toStdString();
        EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 8, 12)"));
        // Each colour has one level over the whole mosaic, so interpolating between its sites must
        // return that level everywhere, borders included. A misread pattern would put another
        // colour's level in the plane, and a rescaled type would miss the level itself.
        for (int k = 0; k < 3; ++k) {
            double minimum = 0, maximum = 0;
            cv::minMaxIdx(arrays::plane(image->data, k), &minimum, &maximum);
            EXPECT_FLOAT_EQ(minimum, test.levels[k]) << "plane " << k;
            EXPECT_FLOAT_EQ(maximum, test.levels[k]) << "plane " << k;
        }
    }
}
