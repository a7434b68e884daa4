/*
 * Checks the equal-width bins and the finite-value statistics against results worked out by hand
 * or by a slow, literal computation. The range from finite_range is handed to finite_median for
 * the same plane, while channel_statistics returns range, median and mean deviation together.
 * Synthetic planes with holes, ties, outliers and a misleading sample put the median search under
 * strain. Found and expected statistics finally drive the same stretch, so that a small numerical
 * difference is judged by its effect in 16-bit levels.
 */
#include "enhancement_fixtures.h"
#include "model/statistics.h"
#include "processing/display/crunching.h"
#include "processing/enhancement/stretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace nightloom;
using namespace nightloom::testing;

// A bin is 65535 / 512, about 127.998, wide: 127.99 is still in bin 0 and 128 already in bin 1.
// Likewise bin 511 starts near 65407.002, which leaves 65407 in bin 510. The top of the range
// belongs to the last bin instead of opening a bin 512; values outside the range and NaN give -1.
TEST(EqualBins, EdgesDecideTheBin) {
    const EqualBins bins(512, 0, 65535);
    struct Case {
        double v;
        int bin;
    };
    for (const Case& c : std::vector<Case>{{0, 0},
                                           {127, 0},
                                           {127.99, 0},
                                           {128, 1},
                                           {255, 1},
                                           {256, 2},
                                           {65407, 510},
                                           {65408, 511},
                                           {65535, 511},
                                           {-0.5, -1},
                                           {65535.5, -1}})
        EXPECT_EQ(bins.index_of(c.v), c.bin) << c.v;
    EXPECT_EQ(bins.index_of(std::numeric_limits<double>::quiet_NaN()), -1);
    EXPECT_DOUBLE_EQ(bins.edge(1), 65535.0 / 512);
    EXPECT_DOUBLE_EQ(bins.edge(512), 65535);
}

TEST(FiniteMedian, EqualsTheSortedMiddleForOddAndEvenCounts) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 3000);  // many repeated values
    for (int n : {1, 2, 5, 1000, 1001, 20000}) {
        std::vector<float> values(n);
        for (float& v : values) v = static_cast<float>(value(random)) / 3;
        // The matrix copies the values, so sorting them below leaves the plane in its random
        // order. Even counts are laid out in two rows, which makes the median cross a row
        // boundary.
        const cv::Mat plane = cv::Mat(values, true).reshape(1, n % 2 ? 1 : 2);
        std::sort(values.begin(), values.end());
        // Both indices agree for an odd count (2 and 2 for n = 5) and name the two middle values
        // for an even one (499 and 500 for n = 1000).
        const double expected = (double(values[(n - 1) / 2]) + values[n / 2]) / 2;
        EXPECT_DOUBLE_EQ(finite_median(plane, finite_range(plane)), expected) << n;
    }
}

TEST(FiniteMedian, SkipsValuesThatAreNotFinite) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const cv::Mat plane = row_of({nan, 4, inf, 1, 2, -inf});
    const ValueRange range = finite_range(plane);
    EXPECT_EQ(range.count, 3);
    EXPECT_DOUBLE_EQ(range.minimum, 1);
    EXPECT_DOUBLE_EQ(range.maximum, 4);
    EXPECT_DOUBLE_EQ(finite_median(plane, range), 2);
    // Around 2 the finite values 4, 1 and 2 lie 2, 1 and 0 away: 3 / 3 = 1. The holes count
    // neither in the sum nor in the divisor.
    EXPECT_DOUBLE_EQ(mean_absolute_deviation(plane, 2), 1);
    const cv::Mat nothing = row_of({nan, nan});
    EXPECT_TRUE(std::isnan(finite_median(nothing, finite_range(nothing))));
    EXPECT_DOUBLE_EQ(mean_absolute_deviation(nothing, 0), 0);
}

namespace {

// The three statistics by their definitions, in double precision over a sorted copy.
ChannelStatistics by_definition(const cv::Mat& plane) {
    std::vector<double> values;
    for (int r = 0; r < plane.rows; ++r)
        for (int c = 0; c < plane.cols; ++c)
            if (std::isfinite(plane.at<float>(r, c))) values.push_back(plane.at<float>(r, c));
    if (values.empty()) return {{0, 0, 0}, std::numeric_limits<double>::quiet_NaN(), 0};
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = (values[(n - 1) / 2] + values[n / 2]) / 2;
    double deviations = 0;
    for (double v : values) deviations += std::fabs(v - median);
    return {{values.front(), values.back(), static_cast<long long>(n)}, median, deviations / static_cast<double>(n)};
}

// A stacked sky: noise on a gradient, stars, a zero border and a few holes.
cv::Mat sky_plane(int rows, int cols, unsigned seed) {
    std::mt19937 random(seed);
    cv::Mat plane(rows, cols, CV_32F);
    cv::randn(plane, 1800, 40);
    for (int r = 0; r < rows; ++r) plane.row(r) += r * 0.5;
    std::uniform_int_distribution<int> row(0, rows - 1), col(0, cols - 1);
    for (int s = 0; s < rows * cols / 500; ++s) plane.at<float>(row(random), col(random)) = 30000 + s % 35000;
    plane.rowRange(0, 7).setTo(0);
    // The holes are set last, and below the seven zero rows, so neither the stars nor the border
    // can overwrite them.
    plane.at<float>(rows / 2, cols / 3) = std::numeric_limits<float>::quiet_NaN();
    plane.at<float>(rows / 3, cols / 2) = std::numeric_limits<float>::infinity();
    return plane;
}

// Every element the statistics' fixed sample looks at (every total / 65536-th) is 0, every other
// one far above: the sample's bracket misses the median.
cv::Mat plane_against_the_sample() {
    cv::Mat plane(512, 512, CV_32F);
    cv::randu(plane, 1000, 2000);
    const std::size_t stride = plane.total() / (1 << 16);
    // 512 x 512 elements over 65536 give a stride of 4: a quarter of the plane is 0, yet the
    // median lies among the other three quarters, from 1000 up. Plain indexing across rows works
    // because a freshly allocated matrix is continuous.
    for (std::size_t i = 0; i < plane.total(); i += stride) plane.ptr<float>()[i] = 0;
    return plane;
}

}  // namespace

TEST(ChannelStatistics, EqualTheirDefinitionsInOnePass) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 3000);
    cv::Mat repeated(300, 301, CV_32F);  // many equal values, as a first frame's integers give
    for (auto it = repeated.begin<float>(); it != repeated.end<float>(); ++it) *it = static_cast<float>(level(random));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        cv::Mat plane;
    } cases[] = {
        {"sky of 1000 x 1500", sky_plane(1000, 1500, 1)},
        {"sky of 61 x 37", sky_plane(61, 37, 2)},
        {"repeated levels", repeated},
        {"one value", row_of({5})},
        {"two values", row_of({5, 2})},
        {"mostly not numbers", row_of({nan, 4, nan, 1, 9, -std::numeric_limits<float>::infinity()})},
        {"nothing finite", row_of({nan, nan})},
        {"constant", cv::Mat(40, 40, CV_32F, cv::Scalar(7))},
        {"sample misled", plane_against_the_sample()},
    };
    for (const auto& [name, plane] : cases) {
        const ChannelStatistics expected = by_definition(plane);
        const ChannelStatistics found = channel_statistics(plane);
        EXPECT_EQ(found.range.count, expected.range.count) << name;
        // NaN equals nothing, itself included, so an empty plane needs its own checks and skips
        // the comparisons below.
        if (expected.range.count == 0) {
            EXPECT_TRUE(std::isnan(found.median)) << name;
            EXPECT_EQ(found.avg_dev, 0) << name;
            continue;
        }
        EXPECT_EQ(found.range.minimum, expected.range.minimum) << name;
        EXPECT_EQ(found.range.maximum, expected.range.maximum) << name;
        EXPECT_EQ(found.median, expected.median) << name;
        // The absolute 1e-9 keeps the tolerance above zero for a constant plane, whose expected
        // deviation is 0.
        EXPECT_NEAR(found.avg_dev, expected.avg_dev, 1e-6 * expected.avg_dev + 1e-9) << name;
        // What matters downstream: the stretched channel, in 16-bit levels.
        cv::Mat stretched, reference;
        Stretch(0.18).stretch_into(plane, found, 0, 65535, stretched);
        Stretch(0.18).stretch_into(plane, expected, 0, 65535, reference);
        // A NaN at the same place in both pictures then counts as no difference, while one in a
        // single picture is at least 1 away from any value of 0 or more and fails the check.
        cv::patchNaNs(stretched, -1);
        cv::patchNaNs(reference, -1);
        EXPECT_LT(cv::norm(stretched, reference, cv::NORM_INF), 1.0) << name;
    }
}
