// Lights of the simulated sensor calibrated by the masters the library chooses, against their
// truth: the amp glow, the dark current and the vignetting gone to well under 1 % of the sky,
// star fluxes kept; the choice logged once; a frame nothing fits warned of once, untouched.

#include "calibration_frames.h"
#include "message_recorder.h"

#include "calibration/master_maker.h"
#include "cli/simulator/frame_writer.h"
#include "processing/intake/library_calibration.h"
#include "readers/disk_image_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

using namespace nightloom;
using namespace calibration_test;
using simulator::CalibrationFrameKind;

namespace {

constexpr double SKY = 2000;  // e- a pixel
// Divides the 240x160 frame evenly into 15 by 10 blocks.
constexpr int BLOCK = 16;
// Each star keeps more than 8 pixels from every edge, because its patch is written and summed over
// 17x17 pixels without a bounds check.
const std::vector<cv::Point> STARS{{60, 40}, {180, 50}, {120, 110}, {200, 130}};
constexpr double STAR_FLUX = 60000;  // e-
constexpr double STAR_SIGMA = 1.5;

// The scene in electrons before the sensor: flat sky plus Gaussian stars. Dividing by 2 pi sigma
// squared makes each star sum to STAR_FLUX, with a peak of about 60000 / 14.1 = 4244 above the
// sky. The patch reaches over 5 sigma, so next to nothing is cut off.
cv::Mat truth_light() {
    cv::Mat light(SIZE, CV_32F, cv::Scalar(SKY));
    for (const cv::Point& star : STARS)
        for (int y = star.y - 8; y <= star.y + 8; ++y)
            for (int x = star.x - 8; x <= star.x + 8; ++x)
                light.at<float>(y, x) += static_cast<float>(
                    STAR_FLUX / (2 * CV_PI * STAR_SIGMA * STAR_SIGMA) *
                    std::exp(-(std::pow(x - star.x, 2) + std::pow(y - star.y, 2)) / (2 * STAR_SIGMA * STAR_SIGMA)));
    return light;
}

// Sums the same 17x17 box that truth_light fills and takes off the sky of its 289 pixels.
double star_flux(const cv::Mat& image, const cv::Point& star, double sky) {
    const cv::Rect box(star.x - 8, star.y - 8, 17, 17);
    return cv::sum(image(box))[0] - sky * box.area();
}

// Builds a library of masters in one temporary folder and keeps the single frames and lights in
// another, so the library folder holds nothing but what make puts there.
class LibraryLoop : public ::testing::Test {
protected:
    void make(MasterKind kind, CalibrationFrameKind frames_kind, double exposure, const char* name,
              const QString& offset = {}) {
        Frames frames;
        frames.kind = frames_kind;
        frames.conditions.exposure = exposure;
        frames.first_index = first_index;
        // Each master gets frame numbers of its own: the first call uses 0 to 7, the second 8 to
        // 15. The file names differ as well.
        first_index += frames.count;
        MasterRequest request;
        request.kind = kind;
        request.frames = write_frames(frames_folder, frames);
        request.output = library.filePath(QLatin1String(name));
        request.offset_master = offset;
        make_master(request);
    }

    // The light through the sensor, written as captured and read back as the intake reads it.
    ImagePtr light(int index) {
        cv::Mat light;
        // The bias is added before the sensor simulation, and the 16-bit type is what a capture
        // would hold.
        truth_light().convertTo(light, CV_16U, 1.0, simulator::SENSOR_BIAS);
        simulator::SensorConditions conditions;
        conditions.exposure = 10;
        const QString path = frames_folder.filePath(QStringLiteral("light_%1.fits").arg(index));
        simulator::write_frame(simulator::through_sensor(light, conditions, index), simulator::FrameFormat::FitsRggb,
                               10, path,
                               simulator::CaptureCards{"LIGHT", -10, 100, QDateTime(QDate(2026, 1, 16), QTime(1, index), Qt::UTC)});
        ImagePtr image = read_disk_image(path);
        image->ticket = path;
        return image;
    }

    IntakeSettings settings() const {
        IntakeSettings settings;
        settings.calibration_library_path = library.path();
        return settings;
    }

    // Members are initialised in the order of their declaration, so the temporary folders have to
    // stand before the QDir members that take their paths.
    QTemporaryDir frames_dir, library_dir;
    QDir frames_folder{frames_dir.path()}, library{library_dir.path()};
    int first_index = 0;
};

TEST_F(LibraryLoop, CalibratedLightsMatchTheirTruthAndTheChoiceIsLoggedOnce) {
    make(MasterKind::bias, CalibrationFrameKind::bias, 0, "bias.fits");
    make(MasterKind::dark, CalibrationFrameKind::dark, 20, "dark_20s.fits");
    // Needs bias.fits on disk already, as the flat's frames are reduced with it.
    make(MasterKind::flat, CalibrationFrameKind::flat, 1, "flat.fits", library.filePath("bias.fits"));
    MessageRecorder messages;
    LibraryCalibration stage(settings());
    const ImagePtr first = light(0);
    ASSERT_TRUE(stage.process_image(first));
    // A second light of the same kind must add no message; the list below is compared in full.
    stage.process_image(light(1));
    // The light has 10 s and the dark 20 s, hence the scale of 0.5. Scaling needs the bias, which
    // is why it is named too.
    EXPECT_EQ(messages.texts("INFO").filter("Calibration library"),
              QStringList({"Calibration library: dark dark_20s.fits scaled by 0.5 over bias.fits",
                           "Calibration library: flat flat.fits"}));
    EXPECT_TRUE(messages.texts("WARNING").isEmpty()) << messages.all().join('\n').toStdString();
    EXPECT_EQ(first->calibration, "dark dark_20s.fits scaled by 0.5 over bias.fits; flat flat.fits");

    cv::Mat calibrated;
    first->data.convertTo(calibrated, CV_32F);
    const cv::Mat truth = truth_light();
    // Block by block over the sky alone, the calibrated frame is the truth times one level.
    cv::Mat star_free(SIZE, CV_8U, cv::Scalar(255));
    // The mask's radius of 12 covers the whole square patch of a star, whose corners lie about
    // 11.3 pixels from its centre.
    for (const cv::Point& star : STARS) cv::circle(star_free, star, 12, cv::Scalar(0), cv::FILLED);
    std::vector<double> ratios;
    for (int y = 0; y + BLOCK <= SIZE.height; y += BLOCK)
        for (int x = 0; x + BLOCK <= SIZE.width; x += BLOCK) {
            const cv::Rect block(x, y, BLOCK, BLOCK);
            // A block with even one masked pixel is left out, so the ratios come from sky alone.
            if (cv::countNonZero(star_free(block)) < BLOCK * BLOCK) continue;
            ratios.push_back(cv::mean(calibrated(block))[0] / SKY);
        }
    std::vector<double> sorted = ratios;
    // The median is taken on a copy. It serves as the common level because a few bad blocks hardly
    // move it, and they then stand out in the worst deviation.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double level = sorted[sorted.size() / 2];
    double worst = 0;
    for (double ratio : ratios) worst = std::max(worst, std::abs(ratio / level - 1));
    EXPECT_LT(worst, 0.01);
    // Uncalibrated, the amp glow and the vignetting are far beyond it.
    cv::Mat raw;
    // This light does not go through the stage. Only the bias is taken off, since a constant
    // offset would pull the ratio of corner to centre towards 1.
    light(2)->data.convertTo(raw, CV_32F, 1.0, -simulator::SENSOR_BIAS);
    const double corner = cv::mean(raw(cv::Rect(SIZE.width - BLOCK, 0, BLOCK, BLOCK)))[0];
    const double centre = cv::mean(raw(cv::Rect(SIZE.width / 2, SIZE.height / 2, BLOCK, BLOCK)))[0];
    EXPECT_GT(std::abs(corner / centre - 1), 0.05);

    // Sky and flux are both scaled by the level found above. The sky in a box sums to 289 * 2000 =
    // 578000 e-, almost ten times the star, so a sky error of about 0.2 % already uses up the 2 %
    // allowed.
    for (const cv::Point& star : STARS)
        EXPECT_NEAR(star_flux(calibrated, star, SKY * level) / (STAR_FLUX * level), 1.0, 0.02) << star;
}

TEST_F(LibraryLoop, NothingFittingIsWarnedOfOnceAndTheFrameGoesOnUntouched) {
    // The light has 10 s, and a 30 s dark cannot be scaled to it without a bias. There is no flat
    // at all, so both searches come up empty.
    make(MasterKind::dark, CalibrationFrameKind::dark, 30, "dark_30s.fits");
    MessageRecorder messages;
    LibraryCalibration stage(settings());
    const ImagePtr first = light(0);
    // A cloned copy is needed, as a plain cv::Mat copy would share its pixels with the frame and
    // the comparison would hold whatever the stage did.
    const cv::Mat before = first->data.clone();
    stage.process_image(first);
    stage.process_image(light(1));
    EXPECT_EQ(cv::norm(before, first->data, cv::NORM_INF), 0);
    EXPECT_TRUE(first->calibration.isEmpty());
    const QStringList warnings = messages.texts("WARNING");
    // One warning for the dark and one for the flat, although two lights went through.
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith("Calibration library: no master dark in ")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("240x160, RGGB, 10 s, gain 100, -10 C")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].startsWith("Calibration library: no master flat in "));
}

TEST_F(LibraryLoop, ASingleMasterInUseWinsOverTheLibrary) {
    make(MasterKind::bias, CalibrationFrameKind::bias, 0, "bias.fits");
    // This dark has exactly the exposure of the light, so the library does hold a fitting master;
    // the frame stays unchanged because of the settings below.
    make(MasterKind::dark, CalibrationFrameKind::dark, 10, "dark.fits");
    IntakeSettings single = settings();
    single.subtract_dark = true;
    single.master_dark_path = library.filePath("bias.fits");
    single.divide_by_flat = true;
    single.master_flat_path = library.filePath("flat.fits");
    LibraryCalibration stage(single);
    const ImagePtr frame = light(0);
    const cv::Mat before = frame->data.clone();
    stage.process_image(frame);
    EXPECT_EQ(cv::norm(before, frame->data, cv::NORM_INF), 0);
}

}  // namespace
