// Dark subtraction: no wrap-around, type conforming, unusable masters skipped with a warning.

#include "image_fixtures.h"
#include "intake_support.h"
#include "message_recorder.h"
#include "temp_home.h"

#include "processing/intake/remove_dark.h"
#include "readers/disk_image_reader.h"

#include <fitsio.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace nightloom;

namespace {
// Settings pointing at a master dark written in the temporary home.
class DarkTest : public ::testing::Test {
protected:
    // Writes the master and points the settings at it, switched on. Every call uses the same path,
    // so a later dark replaces the earlier one.
    void use_dark(const cv::Mat& dark, int bitpix) {
        fixtures::write_fits(dark_path, dark, bitpix);
        settings.subtract_dark = true;
        settings.master_dark_path = dark_path;
    }
    TempHome home;
    // Must stay below home: members are initialised in the order of declaration, and this one
    // calls home.file().
    const QString dark_path = home.file(QStringLiteral("master_dark.fits"));
    IntakeSettings settings;
};
}  // namespace

TEST_F(DarkTest, BrighterDarkGivesZeroNeverAWrappedValue) {
    // Pixel by pixel: 1000 - 100 = 900; 400 - 500 stops at 0, where unsigned arithmetic would wrap
    // to 65436; 65535 - 65535 = 0.
    use_dark((cv::Mat_<std::uint16_t>(1, 3) << 100, 500, 65535), USHORT_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(1, 3) << 1000, 400, 65535));
    MessageRecorder messages;
    RemoveDark(settings).process_image(image);
    EXPECT_EQ(cv::norm(image->data, cv::Mat((cv::Mat_<std::uint16_t>(1, 3) << 900, 0, 0)), cv::NORM_INF), 0);
    EXPECT_EQ(image->data.depth(), CV_16U);
    EXPECT_EQ(messages.texts(QStringLiteral("INFO")), QStringList{QStringLiteral("Successful image read from FILE : ") +
                                                                  QFileInfo(dark_path).canonicalFilePath()});
}

TEST_F(DarkTest, EightBitDarkIsScaledForASixteenBitFrame) {
    // The full 8-bit range maps onto the full 16-bit range, a factor of 65535 / 255 = 257. So 10
    // becomes 2570 and 255 becomes 65535, which takes even a saturated pixel to 0.
    use_dark((cv::Mat_<std::uint8_t>(1, 2) << 10, 255), BYTE_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(1, 2) << 3000, 65535));
    MessageRecorder messages;
    RemoveDark(settings).process_image(image);
    EXPECT_EQ(image->data.at<std::uint16_t>(0, 0), 3000 - 2570);
    EXPECT_EQ(image->data.at<std::uint16_t>(0, 1), 0);
    EXPECT_TRUE(
        messages.texts(QStringLiteral("INFO"))
            .contains(QStringLiteral("Dark & Light data types mismatch detected. Light: uint16 vs Master dark: uint8. "
                                     "Converting Dark...")));
}

TEST_F(DarkTest, FloatDarkIsTakenOnTheZeroToOneScale) {
    // 1 and slightly more (rounding in the master's making) become the frame type's maximum.
    use_dark((cv::Mat_<float>(1, 4) << 1.0F, 1.2F, 0.5F, -0.5F), FLOAT_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(1, 4) << 40000, 40000, 40000, 40000));
    MessageRecorder messages;
    RemoveDark(settings).process_image(image);
    // 0.5 maps onto 32767.5, truncated; below the range is the range's start.
    EXPECT_EQ(
        cv::norm(image->data, cv::Mat((cv::Mat_<std::uint16_t>(1, 4) << 0, 0, 40000 - 32767, 40000)), cv::NORM_INF), 0);
    // A maximum of 1.2 still counts as the 0 to 1 scale, so the master is clipped to that range
    // without a warning.
    EXPECT_TRUE(messages.texts(QStringLiteral("WARNING")).isEmpty());
}

TEST_F(DarkTest, FloatDarkPlainlyInAduIsSubtractedAsItStandsWithAWarning) {
    // The values are truncated, not scaled: 812.6 takes off 812. Both 1500 and 70000, the latter
    // beyond 16 bits, bring the pixel to 0, and a NaN takes off nothing, so its pixel keeps 1000.
    use_dark((cv::Mat_<float>(1, 4) << 812.6F, 1500.0F, 70000.0F, std::nanf("")), FLOAT_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(1, 4) << 1000, 1000, 1000, 1000));
    MessageRecorder messages;
    RemoveDark(settings).process_image(image);
    EXPECT_EQ(cv::norm(image->data, cv::Mat((cv::Mat_<std::uint16_t>(1, 4) << 1000 - 812, 0, 0, 1000)), cv::NORM_INF),
              0);
    // The maximum named in the warning is 70000 although the master also holds a NaN, so the NaN
    // must not spoil the search for the peak.
    EXPECT_EQ(
        messages.texts(QStringLiteral("WARNING")),
        QStringList{QStringLiteral("Master dark %1 holds floating-point values up to 70000, far beyond the 0 to 1 "
                                   "scale: they are subtracted as they stand, in ADU")
                        .arg(dark_path)});
}

TEST_F(DarkTest, SignedAndFloatFramesNeverGoNegative) {
    // 32767 - (-32768) is 65535, too much for 16 signed bits, and is held at 32767. -5 - (-10)
    // gives 5, while -10 - (-5) would be -5 and becomes 0: the floor is 0 even for a type that has
    // negative values.
    use_dark((cv::Mat_<std::int16_t>(1, 3) << -32768, -10, -5), SHORT_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::int16_t>(1, 3) << 32767, -5, -10));
    RemoveDark(settings).process_image(image);
    EXPECT_EQ(cv::norm(image->data, cv::Mat((cv::Mat_<std::int16_t>(1, 3) << 32767, 5, 0)), cv::NORM_INF), 0);

    const cv::Mat frame = (cv::Mat_<float>(1, 3) << 0.75F, std::nanf(""), 0.25F);
    // Calls the subtraction directly, with no file or type conversion between. A NaN in the frame
    // comes out as 0, unlike a NaN in a floating-point master, which leaves the frame's pixel as
    // it was.
    const cv::Mat result = subtract_dark(frame, (cv::Mat_<float>(1, 3) << 0.5F, 0.1F, 0.5F));
    EXPECT_FLOAT_EQ(result.at<float>(0, 0), 0.25F);
    EXPECT_EQ(result.at<float>(0, 1), 0.0F);
    EXPECT_EQ(result.at<float>(0, 2), 0.0F);
}

TEST_F(DarkTest, ConformingMapsRangeOntoRange) {
    // Signed to unsigned is a shift by 32768: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
    // 65535.
    const cv::Mat conformed = conform_dark((cv::Mat_<std::int16_t>(1, 3) << -32768, 0, 32767), CV_16U);
    EXPECT_EQ(conformed.depth(), CV_16U);
    EXPECT_EQ(cv::norm(conformed, cv::Mat((cv::Mat_<std::uint16_t>(1, 3) << 0, 32768, 65535)), cv::NORM_INF), 0);
    // For a floating-point frame the integer range maps onto 0 to 1, so 65535 becomes 1.0.
    const cv::Mat to_float = conform_dark((cv::Mat_<std::uint16_t>(1, 2) << 0, 65535), CV_32F);
    EXPECT_FLOAT_EQ(to_float.at<float>(0, 1), 1.0F);
}

TEST_F(DarkTest, UnusableMastersAreSkippedWithAWarning) {
    const cv::Mat light = cv::Mat(6, 4, CV_16U, cv::Scalar(1000));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList warnings;
        int errors;
    };
    // The cases run in this order on one shared settings object. "missing" sets only the path and
    // relies on an earlier case having switched the subtraction on. An error is expected only
    // where reading fails; a master that reads well but does not fit gives just the warning.
    const std::vector<Case> cases{
        {"wrong shape",
         [&] { use_dark(cv::Mat(4, 6, CV_16U, cv::Scalar(10)), USHORT_IMG); },
         {QStringLiteral(
             "Data structure inconsistency. Light: (6, 4) vs Master dark: (4, 6). Dark subtraction is SKIPPED")},
         0},
        {"colour dark",
         [&] {
             // Planes come first: three planes with the light's own height and width. Matching
             // rows and columns are not enough, the number of dimensions must agree too.
             const int sizes[] = {3, 6, 4};
             use_dark(cv::Mat(3, sizes, CV_16U, cv::Scalar(10)), USHORT_IMG);
         },
         {QStringLiteral(
             "Data structure inconsistency. Light: (6, 4) vs Master dark: (3, 6, 4). Dark subtraction is SKIPPED")},
         0},
        {"unreadable",
         [&] {
             // Written by hand because use_dark() would produce a valid file; the settings
             // therefore have to be set here as well.
             fixtures::write_bytes(dark_path, "SIMPLE  = nonsense");
             settings.subtract_dark = true;
             settings.master_dark_path = dark_path;
         },
         {QStringLiteral("Could not read master dark %1. Dark subtraction is SKIPPED").arg(dark_path)},
         1},
        {"missing",
         [&] { settings.master_dark_path = home.file(QStringLiteral("gone.fits")); },
         {QStringLiteral("Could not read master dark %1. Dark subtraction is SKIPPED")
              .arg(home.file(QStringLiteral("gone.fits")))},
         1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.prepare();
        // The clone keeps light as an independent reference: copies of a cv::Mat share their
        // pixels, so a change made in place would otherwise alter both sides of the comparison
        // below.
        const ImagePtr image = image_of(light.clone());
        MessageRecorder messages;
        // A skipped dark still hands on the very same image object, so the frame goes on through
        // the chain uncalibrated instead of being lost.
        EXPECT_EQ(RemoveDark(settings).process_image(image), image);
        EXPECT_EQ(cv::norm(image->data, light, cv::NORM_INF), 0);
        EXPECT_EQ(messages.texts(QStringLiteral("WARNING")), test.warnings);
        EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).size(), test.errors);
    }
}

TEST_F(DarkTest, SwitchedOffOrNothingPassesUntouched) {
    // This master fits the frame and would give 990, so only the switch can explain an unchanged
    // 1000.
    use_dark(cv::Mat(2, 2, CV_16U, cv::Scalar(10)), USHORT_IMG);
    settings.subtract_dark = false;
    const ImagePtr image = image_of(cv::Mat(2, 2, CV_16U, cv::Scalar(1000)));
    MessageRecorder messages;
    RemoveDark(settings).process_image(image);
    EXPECT_EQ(image->data.at<std::uint16_t>(1, 1), 1000);
    // A successful read is logged as INFO, so complete silence also shows that the master was not
    // even opened.
    EXPECT_TRUE(messages.all().isEmpty());
    // With the subtraction on, an empty item must still come back empty.
    settings.subtract_dark = true;
    EXPECT_FALSE(RemoveDark(settings).process_image(ImagePtr{}));
}

namespace {
// A dark of the frame's shape but another Bayer pattern has its hot photosites and its colours'
// offsets on the wrong pixels: it is never applied.
TEST_F(DarkTest, DarkOfAnotherBayerPatternIsSkippedWithAWarning) {
    // No value is zero, so an applied dark always changes pixel (0, 0), whichever of the four
    // lands there.
    const cv::Mat dark = (cv::Mat_<std::uint16_t>(2, 2) << 10, 20, 30, 40);
    fixtures::write_fits(dark_path, dark, USHORT_IMG, {.bayer_pattern = "RGGB"});
    settings.subtract_dark = true;
    settings.master_dark_path = dark_path;
    // Read back instead of assumed to equal the header's text, so the expectations below follow
    // the pattern as the reader reports it.
    const QString pattern = read_disk_image(dark_path)->bayer_pattern;
    ASSERT_FALSE(pattern.isEmpty());
    for (const QString& frame_pattern : {QStringLiteral("RGGB"), QStringLiteral("GRBG"), QStringLiteral("GBRG"),
                                         QStringLiteral("BGGR")}) {
        const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(2, 2) << 1000, 1000, 1000, 1000));
        // Patterns are compared blind to case.
        image->bayer_pattern = frame_pattern == pattern ? pattern.toLower() : frame_pattern;
        MessageRecorder messages;
        RemoveDark(settings).process_image(image);
        const bool same = frame_pattern == pattern;
        // Both sides are flags: the pixel stays at 1000 exactly when the patterns differ. The
        // matching pattern is given in lower case and must still be applied, without a warning.
        EXPECT_EQ(image->data.at<std::uint16_t>(0, 0) == 1000, !same) << frame_pattern.toStdString();
        EXPECT_EQ(messages.texts(QStringLiteral("WARNING")).size(), same ? 0 : 1) << frame_pattern.toStdString();
    }
}
}  // namespace
