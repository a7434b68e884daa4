// Registration on a full-size frame of a 4144 x 2822 sensor: star detection, the transform
// search on the stacker's centred subsets with cached reference stars, warping three colour
// planes, and the stacking step of each running profile around them. The CPU column is the
// whole process's (every thread), which stays meaningful on a busy machine.
#include "star_field.h"

#include "stelmatch/stelmatch.h"

#include <benchmark/benchmark.h>

#include <array>

#include <opencv2/imgproc.hpp>

namespace stelmatch {
namespace {

const cv::Size FRAME(4144, 2822);

struct Frames {
    cv::Mat reference;                 // green plane of the stack's reference
    std::array<cv::Mat, 3> incoming;   // the three planes of the frame to align
};

// About 300 stars over the frame, and 30 more in its central tenth so that the smallest
// subset holds enough of them, as the centre of a real field does.
const Frames& frames() {
    static const Frames made = [] {
        std::vector<testing::Star> stars =
            testing::random_stars(300, cv::Rect2d(-100, -100, FRAME.width + 200, FRAME.height + 200), 1);
        const cv::Size centre(FRAME.width / 10, FRAME.height / 10);
        for (const testing::Star& star :
             testing::random_stars(30, cv::Rect2d((FRAME.width - centre.width) / 2.0,
                                                  (FRAME.height - centre.height) / 2.0,
                                                  centre.width, centre.height), 2)) {
            stars.push_back(star);
        }
        const SimilarityTransform drift =
            testing::about_centre({FRAME.width / 2.0, FRAME.height / 2.0}, 0.004, 1.0, {15, -9});
        const testing::Sky sky{1000.0, 20.0, 1.8, 3};
        Frames frames;
        frames.reference = testing::render(FRAME, stars, sky);
        for (std::uint64_t plane = 0; plane < 3; ++plane) {
            frames.incoming[plane] = testing::render(FRAME, testing::transformed(stars, drift),
                                                     {1000.0, 20.0, 1.8, 10 + plane});
        }
        return frames;
    }();
    return made;
}

// The stacker's centred subset for a ratio: margins cut off both sides, and the last row and
// column of what remains.
cv::Rect centred_subset(cv::Size size, double ratio) {
    const int horizontal = static_cast<int>((size.width - size.width * ratio) / 2);
    const int vertical = static_cast<int>((size.height - size.height * ratio) / 2);
    return {horizontal, vertical, size.width - 2 * horizontal - 1, size.height - 2 * vertical - 1};
}

void BM_FindControlPoints(benchmark::State& state) {
    const cv::Mat& image = frames().incoming[1];
    for (auto _ : state) benchmark::DoNotOptimize(find_control_points(image));
}
BENCHMARK(BM_FindControlPoints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Ratio in hundredths.
void BM_FindTransformCachedTarget(benchmark::State& state) {
    const cv::Rect subset = centred_subset(FRAME, state.range(0) / 100.0);
    const ControlPoints target = find_control_points(frames().reference(subset));
    const cv::Mat source = frames().incoming[1](subset);
    std::size_t matches = 0;
    for (auto _ : state) matches = find_transform(source, target, 1).match_count();
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_FindTransformCachedTarget)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The stacker warps the three planes of a colour frame one after the other.
std::array<cv::Mat, 3> warp_planes(const SimilarityTransform& transform) {
    std::array<cv::Mat, 3> warped;
    for (int plane = 0; plane < 3; ++plane) {
        warped[plane] = apply_transform(transform, frames().incoming[plane], FRAME);
    }
    return warped;
}

void BM_ApplyTransformThreePlanes(benchmark::State& state) {
    const SimilarityTransform transform(1.0, -0.004, {-14.2, 9.1});
    for (auto _ : state) benchmark::DoNotOptimize(warp_planes(transform));
}
BENCHMARK(BM_ApplyTransformThreePlanes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Visual profile: align on the 10 % subset, warp, running mean of the stack so far.
void BM_VisualStackingStep(benchmark::State& state) {
    const cv::Rect subset = centred_subset(FRAME, 0.1);
    const ControlPoints target = find_control_points(frames().reference(subset));
    const std::array<cv::Mat, 3> stack = frames().incoming;
    const double n = 5.0;
    for (auto _ : state) {
        const TransformMatch match = find_transform(frames().incoming[1](subset), target, 1);
        std::array<cv::Mat, 3> warped = warp_planes(match.transform);
        for (int plane = 0; plane < 3; ++plane) {
            cv::addWeighted(stack[plane], n / (n + 1), warped[plane], 1 / (n + 1), 0.0,
                            warped[plane]);
        }
        benchmark::DoNotOptimize(warped);
    }
}
BENCHMARK(BM_VisualStackingStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Photo profile: align on the whole frame, warp, running mean with a running variance that
// clips values above mean + 4 sigma, in preallocated buffers.
void BM_PhotoStackingStep(benchmark::State& state) {
    const cv::Rect subset = centred_subset(FRAME, 1.0);
    const ControlPoints target = find_control_points(frames().reference(subset));
    const std::array<cv::Mat, 3> mean = frames().incoming;
    std::array<cv::Mat, 3> variance;
    for (cv::Mat& plane : variance) plane = cv::Mat(FRAME, CV_32F, cv::Scalar(400.0 * 5));
    cv::Mat bound(FRAME, CV_32F);
    cv::Mat delta(FRAME, CV_32F);
    cv::Mat new_mean(FRAME, CV_32F);
    cv::Mat clipped(FRAME, CV_8U);
    const double n = 5.0;
    for (auto _ : state) {
        const TransformMatch match = find_transform(frames().incoming[1](subset), target, 1);
        std::array<cv::Mat, 3> x = warp_planes(match.transform);
        for (int plane = 0; plane < 3; ++plane) {
            cv::divide(variance[plane], n, bound);
            cv::sqrt(bound, bound);
            cv::scaleAdd(bound, 4.0, mean[plane], bound);
            cv::compare(x[plane], bound, clipped, cv::CMP_GT);
            mean[plane].copyTo(x[plane], clipped);
            cv::subtract(x[plane], mean[plane], delta);
            cv::scaleAdd(delta, 1.0 / (n + 1), mean[plane], new_mean);
            cv::subtract(x[plane], new_mean, bound);
            cv::accumulateProduct(delta, bound, variance[plane]);
            benchmark::DoNotOptimize(new_mean);
        }
    }
}
BENCHMARK(BM_PhotoStackingStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
}  // namespace stelmatch
