// Flat division: normalised by the flat's maximum, dead flat pixels neutral, clipped uint16,
// unusable masters (unreadable, wrong shape, no positive value) skipped with a warning.

#include "image_fixtures.h"
#include "intake_support.h"
#include "message_recorder.h"
#include "temp_home.h"

#include "model/array_utils.h"
#include "processing/intake/remove_flat.h"

#include <fitsio.h>

#include <gtest/gtest.h>

#include <limits>

using namespace nightloom;

namespace {
// GoogleTest builds a new fixture object for each test, so settings changed in one test never
// reach the next. A test that needs a master calls use_flat; by then only the path exists, not the
// file.
class FlatTest : public ::testing::Test {
protected:
    // Can be called again within one test: write_fits removes the earlier file before creating the
    // new one, so the table of cases below reuses a single path.
    void use_flat(const cv::Mat& flat, int bitpix) {
        fixtures::write_fits(flat_path, flat, bitpix);
        settings.divide_by_flat = true;
        settings.master_flat_path = flat_path;
    }
    TempHome home;
    // Must stay declared after home, because members are initialised in declaration order and this
    // path is built from home.
    const QString flat_path = home.file(QStringLiteral("master_flat.fits"));
    IntakeSettings settings;
};
}  // namespace

TEST_F(FlatTest, DividesByTheNormalisedFlat) {
    // The maximum is 40000, so the divisors become 1, 0.5, 0.5 and 0. The frame below then gives
    // 30000, 1000 / 0.5 = 2000, 50000 / 0.5 = 100000 (too big for uint16) and an undivided 1234.
    use_flat((cv::Mat_<std::uint16_t>(1, 4) << 40000, 20000, 20000, 0), USHORT_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(1, 4) << 30000, 1000, 50000, 1234));
    RemoveFlat(settings).process_image(image);
    EXPECT_EQ(image->data.depth(), CV_16U);
    // Over half the maximum: doubled, clipped at 65535; a dead flat pixel leaves the value.
    EXPECT_EQ(cv::norm(image->data, cv::Mat((cv::Mat_<std::uint16_t>(1, 4) << 30000, 2000, 65535, 1234)), cv::NORM_INF),
              0);
}

TEST_F(FlatTest, AnyFrameTypeEndsAsTruncatedClippedUint16WithoutUndefinedValues) {
    const cv::Mat frame =
        (cv::Mat_<float>(1, 6) << 1000.7F, -5.0F, std::nanf(""), std::numeric_limits<float>::infinity(), 1e9F, 0.5F);
    // A flat of 2.0 with maximum 2.0 divides by exactly 1, which leaves only the conversion under
    // test: 1000.7 is cut to 1000 rather than rounded to 1001, negatives and NaN become 0, and
    // infinity and 1e9 end at 65535.
    const cv::Mat result = divide_by_flat(frame, cv::Mat(1, 6, CV_32F, cv::Scalar(2.0)), 2.0);
    EXPECT_EQ(result.depth(), CV_16U);
    EXPECT_EQ(cv::norm(result, cv::Mat((cv::Mat_<std::uint16_t>(1, 6) << 1000, 0, 0, 65535, 65535, 0)), cv::NORM_INF),
              0);

    const cv::Mat bytes = (cv::Mat_<std::uint8_t>(1, 2) << 200, 100);
    // 200 / 0.5 = 400 does not fit the frame's own 8 bits, so this fails if the result is clipped
    // at the input's range before it is widened.
    const cv::Mat from_bytes = divide_by_flat(bytes, (cv::Mat_<double>(1, 2) << 0.5, 1.0), 1.0);
    EXPECT_EQ(cv::norm(from_bytes, cv::Mat((cv::Mat_<std::uint16_t>(1, 2) << 400, 100)), cv::NORM_INF), 0);
}

TEST_F(FlatTest, ColourCubesAreDividedElementByElement) {
    const int sizes[] = {3, 2, 2};
    cv::Mat flat(3, sizes, CV_32F, cv::Scalar(1.0));
    // The maximum must be taken over the whole cube. Here it is 1.0, so plane 1 goes from 100 to
    // 100 / 0.5 = 200; a maximum per plane would turn 0.5 into 1 and leave that plane at 100.
    arrays::plane(flat, 1).setTo(0.5);
    use_flat(flat, FLOAT_IMG);
    const ImagePtr image = image_of(cv::Mat(3, sizes, CV_16U, cv::Scalar(100)), ColourAxis::first);
    RemoveFlat(settings).process_image(image);
    EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 2, 2)"));
    EXPECT_EQ(arrays::plane(image->data, 0).at<std::uint16_t>(1, 1), 100);
    EXPECT_EQ(arrays::plane(image->data, 1).at<std::uint16_t>(1, 1), 200);
}

TEST_F(FlatTest, UnusableMastersAreSkippedWithAWarning) {
    const cv::Mat light(6, 4, CV_16U, cv::Scalar(1000));
    const QString unreadable = QStringLiteral("Could not read master flat %1. Flat division is SKIPPED").arg(flat_path);
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList warnings;
        int errors;
    };
    // The lambdas run only in the loop, each overwriting the same file. The wrong shape has the
    // same 24 pixels as the light, so comparing pixel counts would not catch it. Masters that open
    // but hold no positive value share the warning of the unreadable one, but only the latter also
    // logs an error.
    const std::vector<Case> cases{
        {"wrong shape",
         [&] { use_flat(cv::Mat(4, 6, CV_16U, cv::Scalar(10)), USHORT_IMG); },
         {QStringLiteral(
             "Data structure inconsistency. Light: (6, 4) vs Master flat: (4, 6). Flat division is SKIPPED")},
         0},
        {"blank", [&] { use_flat(cv::Mat(6, 4, CV_16U, cv::Scalar(0)), USHORT_IMG); }, {unreadable}, 0},
        {"negative", [&] { use_flat(cv::Mat(6, 4, CV_32F, cv::Scalar(-3)), FLOAT_IMG); }, {unreadable}, 0},
        {"not a number",
         [&] { use_flat(cv::Mat(6, 4, CV_32F, cv::Scalar(std::nan(""))), FLOAT_IMG); },
         {unreadable},
         0},
        {"unreadable", [&] { fixtures::write_bytes(flat_path, QByteArray(100, 'x')); }, {unreadable}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.prepare();
        // Copies of a cv::Mat share pixels; without the clone, a change made in place would alter
        // light too and the comparison below would still pass.
        const ImagePtr image = image_of(light.clone());
        MessageRecorder messages;
        EXPECT_EQ(RemoveFlat(settings).process_image(image), image);
        EXPECT_EQ(cv::norm(image->data, light, cv::NORM_INF), 0);
        EXPECT_EQ(image->data.depth(), CV_16U);
        EXPECT_EQ(messages.texts(QStringLiteral("WARNING")), test.warnings);
        EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).size(), test.errors);
    }
}

TEST_F(FlatTest, FlatWithSomeNonFiniteValuesNormalisesByItsFiniteMaximum) {
    // The largest finite value is 4, so the divisors are NaN, 1 and 0.5. The NaN pixel yields 0,
    // whereas a flat pixel of zero keeps the frame's value.
    use_flat((cv::Mat_<float>(1, 3) << std::nanf(""), 4.0F, 2.0F), FLOAT_IMG);
    const ImagePtr image = image_of((cv::Mat_<std::uint16_t>(1, 3) << 100, 100, 100));
    RemoveFlat(settings).process_image(image);
    EXPECT_EQ(cv::norm(image->data, cv::Mat((cv::Mat_<std::uint16_t>(1, 3) << 0, 100, 200)), cv::NORM_INF), 0);
}

TEST_F(FlatTest, SwitchedOffOrNothingPassesUntouched) {
    use_flat(cv::Mat(2, 2, CV_16U, cv::Scalar(10)), USHORT_IMG);
    settings.divide_by_flat = false;
    const ImagePtr image = image_of(cv::Mat(2, 2, CV_8U, cv::Scalar(100)));
    RemoveFlat(settings).process_image(image);
    // The depth staying at 8 bits shows that a switched-off step skips the conversion to uint16 as
    // well as the division.
    EXPECT_EQ(image->data.depth(), CV_8U);
    settings.divide_by_flat = true;
    EXPECT_FALSE(RemoveFlat(settings).process_image(ImagePtr{}));
}
