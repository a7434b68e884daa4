// The one-pass warp and combination against the frame warped whole and combined afterwards,
// with the result in the frame's own array (read ahead of the results, from the top or the
// bottom) and in another array.
#include "model/array_utils.h"
#include "stack/combine.h"
#include "stack/combine_coverage.h"
#include "stack/warp_combine.h"

#include <stelmatch/stelmatch.h>

#include <gtest/gtest.h>

#include <limits>

namespace nightloom::combine {
namespace {

// More rows than a few of the pass's bands, so that results are held back across bands.
const std::vector<int> SHAPE{3, 1700, 64};

cv::Mat random_planes(double mean, double sigma, int seed) {
    cv::Mat data = arrays::make(SHAPE, CV_32F);
    cv::RNG random(seed);
    for (const cv::Mat& plane : planes_of(data)) {
        cv::Mat view = plane;
        random.fill(view, cv::RNG::NORMAL, mean, sigma);
    }
    return data;
}

TEST(WarpAndCombine, GivesTheWholeWarpCombinedAfterwards) {
    const cv::Size size(SHAPE[2], SHAPE[1]);
    cv::Mat frame = random_planes(1000, 40, 1);
    arrays::plane(frame, 1).at<float>(900, 30) = std::numeric_limits<float>::quiet_NaN();
    const cv::Mat stack = random_planes(990, 20, 2);
    cv::Mat counts(size, CV_16U);
    cv::randu(counts, 0, 4);  // some pixels never covered yet
    const struct {
        const char* name;
        stelmatch::SimilarityTransform transform;
        double tolerance;  // warpAffine, which a turn goes to, rounds a strip's map its own way
    } cases[] = {
        {"nearly still", stelmatch::SimilarityTransform(1.0, 0.002, {0.3, 0.4}), 0},
        {"moved down", stelmatch::SimilarityTransform(1.0, 0.0, {4.2, 37.5}), 0},
        {"moved up", stelmatch::SimilarityTransform(1.0, -0.01, {-2.7, -61.2}), 0},
        {"turned", stelmatch::SimilarityTransform(1.0, 0.04, {-1.1, 0.6}), 0},
        {"half turn", stelmatch::SimilarityTransform(1.0, CV_PI, {size.width - 1.0, size.height - 3.0}), 1e-3},
    };
    for (const auto& [name, transform, tolerance] : cases) {
        const Footprint footprint = warped_footprint(transform.inverse().params(), size, size);
        for (const bool sum_mode : {false, true}) {
            const Scales scales = sum_mode ? sum_scales(3) : mean_scales();
            cv::Mat expected = arrays::make(SHAPE, CV_32F);
            for (int p = 0; p < 3; ++p) {
                cv::Mat plane = arrays::plane(expected, p);
                stelmatch::apply_transform_into(transform, arrays::plane(frame, p), plane);
            }
            cv::Mat expected_counts;
            if (sum_mode)
                sum(expected, stack, counts, expected_counts, footprint, 3);
            else
                mean(expected, stack, counts, expected_counts, footprint);
            for (const bool in_place : {true, false}) {
                SCOPED_TRACE(std::string(name) + (sum_mode ? ", sum" : ", mean") + (in_place ? ", in place" : ""));
                cv::Mat source = frame.clone();
                cv::Mat result = in_place ? source : arrays::make(SHAPE, CV_32F);
                cv::Mat new_counts;
                warp_and_combine(transform, source, stack, counts, new_counts, footprint, scales, result);
                EXPECT_LE(cv::norm(result, expected, cv::NORM_INF), tolerance);
                EXPECT_EQ(cv::norm(new_counts, expected_counts, cv::NORM_INF), 0.0);
            }
        }
    }
    // A frame of another size (a stack continued with another camera) comes onto the stack's grid.
    const std::vector<int> other_shape{3, 1500, 90};
    cv::Mat other = arrays::make(other_shape, CV_32F);
    cv::randn(other, 1000, 40);
    const stelmatch::SimilarityTransform transform(1.0, 0.003, {-5.5, 80.2});
    const Footprint footprint = warped_footprint(transform.inverse().params(), {90, 1500}, size);
    cv::Mat expected = arrays::make(SHAPE, CV_32F);
    for (int p = 0; p < 3; ++p) {
        cv::Mat plane = arrays::plane(expected, p);
        stelmatch::apply_transform_into(transform, arrays::plane(other, p), plane);
    }
    cv::Mat expected_counts;
    mean(expected, stack, counts, expected_counts, footprint);
    cv::Mat result = arrays::make(SHAPE, CV_32F);
    cv::Mat new_counts;
    warp_and_combine(transform, other, stack, counts, new_counts, footprint, mean_scales(), result);
    EXPECT_EQ(cv::norm(result, expected, cv::NORM_INF), 0.0);
    EXPECT_EQ(cv::norm(new_counts, expected_counts, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace nightloom::combine
