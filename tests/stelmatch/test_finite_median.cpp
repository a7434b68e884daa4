// The median of the finite elements, against the sorted middle: repeats, infinities, integer
// depths, continuous values and a plane built so that the strided sample brackets the wrong
// values; and the median of a sample, for what only needs a sample's precision.
#include "stelmatch/finite_median.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace stelmatch {
namespace {

std::optional<double> sorted_middle(const cv::Mat& array) {
    cv::Mat wide;
    array.convertTo(wide, CV_64F);
    std::vector<double> values;
    for (auto it = wide.begin<double>(); it != wide.end<double>(); ++it)
        if (std::isfinite(*it)) values.push_back(*it);
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return (values[(values.size() - 1) / 2] + values[values.size() / 2]) / 2;
}

TEST(FiniteMedian, IsTheSortedMiddleOfTheFiniteElements) {
    std::mt19937 random(3);
    cv::Mat repeated(301, 257, CV_32F);
    std::uniform_int_distribution<int> level(0, 500);
    for (auto it = repeated.begin<float>(); it != repeated.end<float>(); ++it) *it = static_cast<float>(level(random));
    cv::Mat sky(600, 800, CV_32F);
    cv::randn(sky, 1500, 30);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    sky(cv::Rect(0, 0, 800, 40)).setTo(inf);
    sky(cv::Rect(0, 40, 300, 30)).setTo(-inf);
    sky(cv::Rect(300, 40, 500, 30)).setTo(nan);
    // Every element the sample reads (every total / 65536-th) is 0, the others far above.
    cv::Mat misleading(512, 512, CV_32F);
    cv::randu(misleading, 1000, 2000);
    for (std::size_t i = 0; i < misleading.total(); i += misleading.total() / (1 << 16)) misleading.ptr<float>()[i] = 0;
    cv::Mat sky_doubles;
    sky.convertTo(sky_doubles, CV_64F);
    cv::Mat continuous(501, 400, CV_32F);
    cv::randn(continuous, 0, 1);
    cv::Mat integers(100, 99, CV_16U);
    cv::randu(integers, 0, 65535);
    const struct {
        const char* name;
        cv::Mat array;
    } cases[] = {
        {"repeated levels, odd count", repeated},
        {"repeated levels, even count", repeated.colRange(0, 256)},
        {"sky with infinities and holes", sky},
        {"misleading sample", misleading},
        {"continuous values, even count", continuous.rowRange(0, 500)},
        {"continuous values, odd count", continuous.colRange(0, 399)},
        {"16-bit integers", integers},
        {"sky in float64", sky_doubles},
    };
    for (const auto& [name, array] : cases) EXPECT_EQ(finite_median(array), sorted_middle(array)) << name;
    EXPECT_FALSE(finite_median(cv::Mat(3, 3, CV_32F, cv::Scalar(nan))));
}

// A small array is its own sample; a sky of two million pixels with a band of holes and stars
// gives its median to a small fraction of its noise.
TEST(SampledFiniteMedian, IsExactOnSmallArraysAndCloseOnLargeOnes) {
    cv::Mat small(90, 70, CV_32F);
    cv::randn(small, 1500, 30);
    EXPECT_EQ(sampled_finite_median(small), sorted_middle(small));
    cv::Mat sky(1400, 1500, CV_32F);
    cv::randn(sky, 1500, 30);
    sky(cv::Rect(0, 0, 1500, 200)).setTo(std::numeric_limits<float>::quiet_NaN());
    std::mt19937 random(5);
    std::uniform_int_distribution<int> row(0, 1399), col(0, 1499);
    for (int star = 0; star < 4000; ++star) sky.at<float>(row(random), col(random)) = 40000;
    const std::optional<double> sampled = sampled_finite_median(sky);
    ASSERT_TRUE(sampled);
    EXPECT_NEAR(*sampled, *sorted_middle(sky), 1.0);
    EXPECT_FALSE(sampled_finite_median(cv::Mat(300, 300, CV_32F, cv::Scalar(std::numeric_limits<float>::quiet_NaN()))));
}

}  // namespace
}  // namespace stelmatch
