/*
 * Checks the median, quantile, rank and sigma functions against hand-worked tables and against
 * plain sorting. The lists for the sorting comparison come from a generator with a fixed seed.
 * Each selection call gets a scratch copy of its own, so whatever it does to the order of its
 * input cannot disturb the next check.
 */
#include "model/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace nightloom;

namespace {

// The q-quantile by its definition, over a sorted copy.
double sorted_quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    // The position may fall between two elements: four values at q = 0.5 give 1.5, halfway between
    // indices 1 and 2. The list must not be empty, or size() - 1 would wrap round.
    const double position = q * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(position);
    // At q = 1 the position is the last element, which has no neighbour above, so it stands in for
    // its own.
    const double high = low + 1 < values.size() ? values[low + 1] : values[low];
    return values[low] + (position - static_cast<double>(low)) * (high - values[low]);
}

}  // namespace

TEST(Statistics, MedianIsTheMeanOfTheTwoMiddleValuesForEvenCounts) {
    const struct {
        std::vector<float> values;
        double median;
    } cases[] = {
        {{}, 0}, {{3}, 3}, {{4, 1}, 2.5}, {{5, 1, 3}, 3}, {{2, 2, 9, 1}, 2}, {{1, 7, 7, 7}, 7}, {{-4, 6, 0, 1}, 0.5},
    };
    for (const auto& c : cases) {
        std::vector<float> values = c.values;
        EXPECT_DOUBLE_EQ(median_of(values), c.median) << values.size();
        std::vector<float> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_DOUBLE_EQ(median_of_sorted(sorted), c.median) << values.size();
    }
}

// Long float lists take the counted selection; many equal values and both signs test its
// buckets' edges against plain sorting.
TEST(Statistics, QuantilesAndRanksMatchSortingOnLongLists) {
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(-300, 3000);
    for (std::size_t n : {2047u, 2048u, 5001u, 40000u}) {
        std::vector<float> values(n);
        // Quarter steps from -75 to 750 are exact in a float, so widening to double changes
        // nothing. Only 3301 levels exist, so the longest list must hold repeats.
        for (float& v : values) v = static_cast<float>(level(random)) / 4;
        const std::vector<double> wide(values.begin(), values.end());
        for (double q : {0.0, 0.1, 0.5, 0.999, 1.0}) {
            std::vector<float> scratch = values;
            EXPECT_DOUBLE_EQ(quantile_of(scratch, q), sorted_quantile(wide, q)) << n << " " << q;
            std::vector<double> doubles = wide;
            EXPECT_DOUBLE_EQ(quantile_of(doubles, q), sorted_quantile(wide, q)) << n << " " << q;
        }
        std::vector<float> scratch = values;
        std::vector<double> sorted = wide;
        std::sort(sorted.begin(), sorted.end());
        // Ranks count from zero, so rank n / 3 is the element at that index after sorting.
        EXPECT_EQ(value_of_rank(scratch, n / 3), sorted[n / 3]) << n;
    }
}

TEST(Statistics, SigmaFromDeviationsScalesTheMedianAbsoluteDeviation) {
    std::vector<float> values{1, 2, 3, 4, 100};  // deviations from 3: 2 1 0 1 97
    // Sorted, the deviations are 0 1 1 2 97: their median is 1, and the outlier at 100 has no pull
    // on the result.
    EXPECT_DOUBLE_EQ(sigma_from_deviations(values, 3), MAD_TO_SIGMA * 1);
    std::mt19937 random(5);
    std::normal_distribution<float> noise(10, 2);
    std::vector<float> normal(20001);
    for (float& v : normal) v = noise(random);
    EXPECT_NEAR(sigma_from_deviations(normal, 10), 2, 0.05);
}
