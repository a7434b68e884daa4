#include "enhancement_fixtures.h"
#include "processing/crunching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace nightloom;
using namespace nightloom::testing;

TEST(EqualBins, EdgesDecideTheBin) {
    const EqualBins bins(512, 0, 65535);
    struct Case {
        double v;
        int bin;
    };
    for (const Case& c : std::vector<Case>{{0, 0}, {127, 0}, {127.99, 0}, {128, 1}, {255, 1}, {256, 2},
                                           {65407, 510}, {65408, 511}, {65535, 511}, {-0.5, -1}, {65535.5, -1}})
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
        const cv::Mat plane = cv::Mat(values, true).reshape(1, n % 2 ? 1 : 2);
        std::sort(values.begin(), values.end());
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
    EXPECT_DOUBLE_EQ(mean_absolute_deviation(plane, 2), 1);
    const cv::Mat nothing = row_of({nan, nan});
    EXPECT_TRUE(std::isnan(finite_median(nothing, finite_range(nothing))));
    EXPECT_DOUBLE_EQ(mean_absolute_deviation(nothing, 0), 0);
}
