/*
 * Checks the stretch from the inside out: the curve mtf on single numbers, the parameters and
 * array result of Stretch, then the AutoStretch stage on whole images, whose output runs from 0 to
 * 65535. The last three share one worked example, so its numbers can be followed from one level to
 * the next. The remaining tests give the stage channels that are mostly zero, constant, offset
 * against each other or hold NaN, and check that the input image keeps its values.
 */
#include "enhancement_fixtures.h"
#include "model/array_utils.h"
#include "processing/enhancement/auto_stretch.h"
#include "processing/enhancement/stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

struct MtfCase {
    double m, x, expected;
};

// Values 0, 50 x 40, 98 x 50, 50 x 60, 1000: normalised, median 0.05 and average deviation
// 0.01, so with the strength 0.18 it is the worked example of the stretch (c0 0.03, m 0.0851).
cv::Mat worked_example_values() {
    // The absolute deviations from the median 0.05 add up to 0.05 + 50 * 0.01 + 50 * 0.01 + 0.95 =
    // 2, and over 200 values that averages 0.01. A changed count or value moves the expected
    // numbers of the tests that use this array.
    std::vector<float> values{0};
    values.insert(values.end(), 50, 40);
    values.insert(values.end(), 98, 50);
    values.insert(values.end(), 50, 60);
    values.push_back(1000);
    // 200 values in 10 rows make 20 columns, so 0 lands at (0, 0), the first 40 at (0, 1) and 1000
    // at (9, 19), the places the tests read.
    return cv::Mat(values, true).reshape(1, 10);
}

double median_of(const cv::Mat& plane) {
    std::vector<double> values = values_of(plane);
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // For an odd count both indices name the same middle value; for 200 values they are 99 and
    // 100. The plane must hold at least one value and no NaN, which would upset the sort.
    return (values[(n - 1) / 2] + values[n / 2]) / 2;
}

}  // namespace

TEST(Mtf, GeneralFormulaAndSpecialCasesInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The general formula gives 0 / 0 at (0, 0) and at (1, 1), and these points fit several
    // special cases at once, so the expected values also fix which case wins.
    const std::vector<MtfCase> cases{
        {0.25, 0.5, 0.75},  // (m - 1) x / ((2m - 1) x - m)
        {0.5, 0.3, 0.3},    // m = 0.5 is the identity
        {0.5, 0.7, 0.7},   {0.2, 0.0, 0.0}, {0.2, 0.2, 0.5},
        {0.2, 1.0, 1.0},   {0.0, 0.0, 0.5},  // x = m comes after x = 0
        {1.0, 1.0, 1.0},                     // x = 1 comes last
        {1.0, 0.4, 0.0},   {0.0, 0.4, 1.0},
    };
    for (const MtfCase& c : cases) EXPECT_NEAR(mtf(c.m, c.x), c.expected, 1e-12) << "m " << c.m << " x " << c.x;
    EXPECT_TRUE(std::isnan(mtf(0.3, nan)));
}

TEST(Stretch, WorkedExampleParameters) {
    // c0 is 0.05 - 2 * 0.01 = 0.03. m is the curve itself taken at the median's distance from c0:
    // mtf(0.18, 0.02) = 0.0164 / 0.1928 = 0.0851.
    const StretchParameters p = Stretch(0.18)._get_stretch_parameters(0.05, 0.01);
    EXPECT_NEAR(p.c0, 0.03, 1e-12);
    EXPECT_DOUBLE_EQ(p.c1, 1.0);
    EXPECT_NEAR(p.m, 0.0851, 5e-5);
    const auto stretched = [&](double d) { return mtf(p.m, (d - p.c0) / (1 - p.c0)); };
    // The median lands at 0.1846 and not at 0.18, because m is derived from 0.02 while the curve
    // is applied to 0.02 / 0.97.
    EXPECT_NEAR(stretched(0.05), 0.1846, 5e-5);
    EXPECT_NEAR(stretched(0.1), 0.4555, 5e-5);
    EXPECT_NEAR(stretched(0.5), 0.9100, 5e-5);
    EXPECT_DOUBLE_EQ(stretched(1.0), 1.0);
    // Default target and shadows clip, and c0 clipped into 0 … 1.
    EXPECT_DOUBLE_EQ(Stretch()._get_stretch_parameters(0.01, 0.3).c0, 0.0);
    // A positive clip puts c0 above the median: 0.9 + 2 * 0.3 = 1.5, limited to 1.
    EXPECT_DOUBLE_EQ(Stretch(0.25, 2)._get_stretch_parameters(0.9, 0.3).c0, 1.0);
}

TEST(Stretch, WorkedExampleOnAnArray) {
    const cv::Mat result = Stretch(0.18).stretch(worked_example_values());
    ASSERT_EQ(result.type(), CV_32F);
    EXPECT_FLOAT_EQ(result.at<float>(0, 0), 0.0f);  // below c0
    EXPECT_NEAR(result.at<float>(0, 1), 0.100754, 2e-5);
    EXPECT_NEAR(median_of(result), 0.184635, 2e-5);
    EXPECT_FLOAT_EQ(result.at<float>(9, 19), 1.0f);
}

TEST(AutoStretch, WorkedExampleLandsTheMedianAt12100) {
    AutoStretch stage;
    const ImagePtr result = stage.process_image(grey_image(worked_example_values()));
    ASSERT_EQ(result->data.type(), CV_32F);
    EXPECT_EQ(arrays::shape(result->data), (std::vector<int>{10, 20}));
    // 0.184635 * 65535 is 12100, the same median as in the array test after scaling to the output
    // range.
    EXPECT_NEAR(median_of(result->data), 12100.0, 2.0);
    EXPECT_NEAR(result->data.at<float>(0, 1), 6602.9, 1.5);
    EXPECT_FLOAT_EQ(result->data.at<float>(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(result->data.at<float>(9, 19), 65535.0f);
}

TEST(AutoStretch, MostlyZeroChannelTurnsZerosIntoHalfAndTheRestIntoFull) {
    AutoStretch stage;
    // The median is 0, so c0 and m are both 0. With m = 0 the curve gives 0.5 at x = 0 and 1 for
    // larger x, hence 32767.5 and 65535.
    const ImagePtr result = stage.process_image(grey_image(2, 3, {0, 0, 0, 0, 5, 20}));
    EXPECT_EQ(values_of(result->data), (std::vector<double>{32767.5, 32767.5, 32767.5, 32767.5, 65535, 65535}));
}

TEST(AutoStretch, MidtonesBalanceOfOneHalfStretchesLinearlyFromC0) {
    // Median 0.4, average deviation 0.28: c0 = 0, and a strength of 0.4 gives m = 0.5.
    AutoStretch stage;
    // The strength equals the median's distance from c0, so m comes from the case x = m, which is
    // 0.5, the identity curve. Each value then only scales: 20 of 100 becomes 0.2 * 65535 = 13107.
    stage.parameters().strength->set_value(0.4);
    const ImagePtr result = stage.process_image(grey_image(1, 5, {0, 20, 40, 60, 100}));
    const std::vector<double> values = values_of(result->data);
    const std::vector<double> expected{0, 13107, 26214, 39321, 65535};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(values[i], expected[i], 0.05) << i;
}

TEST(AutoStretch, ChannelsWithDifferentCastsEndWithTheSameBackground) {
    cv::Mat pattern(40, 40, CV_32F);
    cv::randu(pattern, 0, 100);
    pattern.at<float>(20, 20) = 5000;  // a star
    const ImagePtr image = colour_image(pattern + 3000, pattern + 800, pattern + 400);
    const ImagePtr result = AutoStretch().process_image(image);
    ASSERT_EQ(arrays::shape(result->data), (std::vector<int>{3, 40, 40}));
    // Input medians 3050, 850 and 450; the planes' different clipping points leave the
    // stretched backgrounds near, not at, the strength.
    for (int k = 0; k < 3; ++k) {
        const double median = median_of(arrays::plane(result->data, k)) / 65535;
        EXPECT_GT(median, 0.17) << "plane " << k;
        EXPECT_LT(median, 0.26) << "plane " << k;
    }
}

TEST(AutoStretch, InactiveGivesASeparateExactCopy) {
    AutoStretch stage;
    stage.parameters().active->set_value(false);
    const ImagePtr image = grey_image(1, 3, {1, 2, 3});
    image->origin = QStringLiteral("/scan/a.fits");
    const ImagePtr result = stage.process_image(image);
    ASSERT_NE(result, image);
    EXPECT_EQ(result->origin, image->origin);
    EXPECT_EQ(values_of(result->data), values_of(image->data));
    // Copies of a cv::Mat share their pixels, so different image pointers prove little; writing
    // into the result shows that the buffers are separate too.
    result->data.at<float>(0, 0) = 99;
    EXPECT_FLOAT_EQ(image->data.at<float>(0, 0), 1.0f);
}

TEST(AutoStretch, ActiveNeverWritesIntoTheStack) {
    const ImagePtr image = grey_image(worked_example_values());
    const std::vector<double> before = values_of(image->data);
    AutoStretch().process_image(image);
    EXPECT_EQ(values_of(image->data), before);
}

TEST(AutoStretch, ChannelsWithoutSpreadComeOutBlackAndNothingIsNotANumber) {
    const cv::Mat varying = (cv::Mat_<float>(2, 2) << 10, 20, 30, 40);
    struct Case {
        const char* what;
        ImagePtr image;
        std::vector<bool> black_planes;
    };
    // Each case leads to a range or divisor of zero somewhere: maximum equal to minimum, a channel
    // maximum of 0, or 1 - c0 = 0. The varying planes beside a constant one must still come out
    // with light in them.
    const std::vector<Case> cases{
        {"constant grey image", grey_image(2, 2, {7, 7, 7, 7}), {true}},
        {"constant colour image",
         colour_image(cv::Mat(2, 2, CV_32F, 5.f), cv::Mat(2, 2, CV_32F, 5.f), cv::Mat(2, 2, CV_32F, 5.f)),
         {true, true, true}},
        // Red sits at the global minimum: its maximum is 0 after the global rescale.
        {"channel at the global minimum",
         colour_image(cv::Mat(2, 2, CV_32F, 10.f), varying, varying),
         {true, false, false}},
        // Blue is constant above the minimum: all its values are its maximum, so c0 reaches 1.
        {"channel at its own maximum",
         colour_image(varying, varying, cv::Mat(2, 2, CV_32F, 25.f)),
         {false, false, true}},
        {"all zero", grey_image(2, 2, {0, 0, 0, 0}), {true}},
    };
    for (const Case& c : cases) {
        const ImagePtr result = AutoStretch().process_image(c.image);
        // This check has to stand beside the counts below, since a NaN counts as non-zero and
        // would pass for light in a varying plane.
        EXPECT_TRUE(all_finite(result->data)) << c.what;
        const std::vector<cv::Mat> planes = channel_planes(result->data, result->colour_axis);
        for (std::size_t k = 0; k < planes.size(); ++k) {
            if (c.black_planes[k])
                EXPECT_EQ(cv::countNonZero(planes[k]), 0) << c.what << " plane " << k;
            else
                EXPECT_GT(cv::countNonZero(planes[k]), 0) << c.what << " plane " << k;
        }
    }
}

TEST(AutoStretch, NotANumberSamplesDoNotSpoilTheStatistics) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The five finite values still have the median 0, so they come out as in the mostly zero case.
    // A NaN counted in the statistics would spread to every sample.
    const ImagePtr with_nan = grey_image(2, 3, {nan, 0, 0, 0, 5, 20});
    const std::vector<double> values = values_of(AutoStretch().process_image(with_nan)->data);
    EXPECT_TRUE(std::isnan(values[0]));
    // The first value is left out because NaN never compares equal, not even to itself.
    EXPECT_EQ(std::vector<double>(values.begin() + 1, values.end()),
              (std::vector<double>{32767.5, 32767.5, 32767.5, 65535, 65535}));
}
