// Registration on a full-size frame of a 4144 x 2822 sensor: star detection (also on a sky rich
// in nebulosity), the stacker's alignment step on its centred subsets with cached reference
// stars and anchors, with its accuracy at the corners, warping three colour
// planes, and the stacking step of each running profile around them. The CPU column is the
// whole process's (every thread), which stays meaningful on a busy machine.
#include "star_field.h"

#include <stelmatch/stelmatch.h>
#include "model/array_utils.h"
#include "stack/alignment.h"
#include "stack/frame_measures.h"
#include "stack/warp_combine.h"
#include "stelmatch/bounded_warp.h"
#include "stelmatch/cubic_warp.h"

#include <benchmark/benchmark.h>

#include <array>

#include <opencv2/imgproc.hpp>

namespace stelmatch {
namespace {

const cv::Size FRAME(4144, 2822);

// How the incoming frame's stars moved from the reference's.
SimilarityTransform drift() {
    return testing::about_centre({FRAME.width / 2.0, FRAME.height / 2.0}, 0.004, 1.0, {15, -9});
}

struct Frames {
    cv::Mat reference;                // green plane of the stack's reference
    std::array<cv::Mat, 3> incoming;  // the three planes of the frame to align
};

// About 300 stars over the frame, and 30 more in its central tenth so that the smallest
// subset holds enough of them, as the centre of a real field does.
const Frames& frames() {
    static const Frames made = [] {
        std::vector<testing::Star> stars =
            testing::random_stars(300, cv::Rect2d(-100, -100, FRAME.width + 200, FRAME.height + 200), 1);
        const cv::Size centre(FRAME.width / 10, FRAME.height / 10);
        for (const testing::Star& star :
             testing::random_stars(30,
                                   cv::Rect2d((FRAME.width - centre.width) / 2.0, (FRAME.height - centre.height) / 2.0,
                                              centre.width, centre.height),
                                   2)) {
            stars.push_back(star);
        }
        const testing::Sky sky{1000.0, 20.0, 1.8, 3};
        Frames frames;
        frames.reference = testing::render(FRAME, stars, sky);
        for (std::uint64_t plane = 0; plane < 3; ++plane) {
            frames.incoming[plane] =
                testing::render(FRAME, testing::transformed(stars, drift()), {1000.0, 20.0, 1.8, 10 + plane});
        }
        return frames;
    }();
    return made;
}

// The frame of a sky rich in nebulosity: clouds of light with structure from a few pixels to
// hundreds, up to several times the sky noise, which the extractor cuts into many extended
// objects besides the stars.
const cv::Mat& nebulous_frame() {
    static const cv::Mat made = [] {
        const std::vector<testing::Star> stars =
            testing::random_stars(400, cv::Rect2d(0, 0, FRAME.width, FRAME.height), 4);
        return cv::Mat(testing::render(FRAME, stars, {1000.0, 20.0, 1.8, 5}) + testing::nebula(FRAME, 1200.0, 6));
    }();
    return made;
}

void BM_FindControlPoints(benchmark::State& state) {
    const cv::Mat& image = frames().incoming[1];
    for (auto _ : state) benchmark::DoNotOptimize(find_control_points(image));
}
BENCHMARK(BM_FindControlPoints)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_FindControlPointsNebulousSky(benchmark::State& state) {
    const cv::Mat& image = nebulous_frame();
    for (auto _ : state) benchmark::DoNotOptimize(find_control_points(image));
}
BENCHMARK(BM_FindControlPointsNebulousSky)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Once per stack, on the reference.
void BM_FindAnchorStars(benchmark::State& state) {
    std::size_t anchors = 0;
    for (auto _ : state) anchors = find_anchor_stars(frames().reference).positions.size();
    state.counters["anchors"] = static_cast<double>(anchors);
}
BENCHMARK(BM_FindAnchorStars)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The stacker's alignment step for a ratio (in hundredths): the match on the subset against the
// reference's cached stars, then the refit on its cached anchors over the whole frame. The
// corner error is against the true drift.
void BM_AlignmentStep(benchmark::State& state) {
    const cv::Rect subset = nightloom::alignment::centred_subset(FRAME, state.range(0) / 100.0);
    const ControlPoints target = find_control_points(frames().reference(subset));
    const AnchorStars anchors = find_anchor_stars(frames().reference);
    const cv::Mat& source = frames().incoming[1];
    nightloom::alignment::Alignment aligned;
    std::size_t matches = 0;
    for (auto _ : state) {
        const TransformMatch match = find_transform(source(subset), target, 1);
        aligned = nightloom::alignment::whole_frame_alignment(match, subset.tl(), source, anchors);
        matches = match.match_count();
    }
    state.counters["corner_error_px"] = testing::largest_corner_error(aligned.transform, drift().inverse(), FRAME);
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["anchor_pairs"] = static_cast<double>(aligned.anchor_pairs);
}
BENCHMARK(BM_AlignmentStep)->Arg(10)->Arg(33)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// What each frame costs beyond its alignment for the quality figures: the star shapes at the
// anchors found again and the sky's level and noise per plane, on a colour frame. Argument 0:
// the sky alone; 1: the star shapes too.
void BM_FrameMeasures(benchmark::State& state) {
    const cv::Rect subset = nightloom::alignment::centred_subset(FRAME, 0.33);
    const AnchorStars anchors = find_anchor_stars(frames().reference);
    const TransformMatch match =
        find_transform(frames().incoming[1](subset), find_control_points(frames().reference(subset)), 1);
    const nightloom::alignment::Alignment aligned =
        nightloom::alignment::whole_frame_alignment(match, subset.tl(), frames().incoming[1], anchors);
    const int shape[] = {3, FRAME.height, FRAME.width};
    nightloom::Image frame(cv::Mat(3, shape, CV_32F));
    for (int plane = 0; plane < 3; ++plane)
        frames().incoming[plane].convertTo(cv::Mat(FRAME, CV_32F, frame.data.ptr(plane)), CV_32F);
    const cv::Mat green(FRAME, CV_32F, frame.data.ptr(1));
    nightloom::FrameQuality quality;
    for (auto _ : state) {
        quality = nightloom::measure_frame(frame, green,
                                           state.range(0) ? aligned.frame_stars : stelmatch::ControlPoints{}, {});
        benchmark::DoNotOptimize(quality);
    }
    state.counters["stars_measured"] = static_cast<double>(aligned.frame_stars.size());
    state.counters["fwhm_px"] = quality.fwhm.value_or(0.0);
}
BENCHMARK(BM_FrameMeasures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Ratio in hundredths.
void BM_FindTransformCachedTarget(benchmark::State& state) {
    const cv::Rect subset = nightloom::alignment::centred_subset(FRAME, state.range(0) / 100.0);
    const ControlPoints target = find_control_points(frames().reference(subset));
    const cv::Mat source = frames().incoming[1](subset);
    std::size_t matches = 0;
    for (auto _ : state) matches = find_transform(source, target, 1).match_count();
    state.counters["matches"] = static_cast<double>(matches);
}
BENCHMARK(BM_FindTransformCachedTarget)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The stacker warps the three planes of a colour frame one after the other.
std::array<cv::Mat, 3> warp_planes(const SimilarityTransform& transform, WarpOptions options) {
    std::array<cv::Mat, 3> warped;
    for (int plane = 0; plane < 3; ++plane) {
        warped[plane] = apply_transform(transform, frames().incoming[plane], FRAME, options);
    }
    return warped;
}

// The kernels, by argument: 0 cubic (the visual profile's), 1 bounded (the photo profile's).
WarpKernel kernel_of(std::int64_t argument) { return argument ? WarpKernel::bounded : WarpKernel::cubic; }

void BM_ApplyTransformThreePlanes(benchmark::State& state) {
    const SimilarityTransform transform(1.0, -0.004, {-14.2, 9.1});
    for (auto _ : state) benchmark::DoNotOptimize(warp_planes(transform, {kernel_of(state.range(0))}));
}
BENCHMARK(BM_ApplyTransformThreePlanes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A warp kernel alone on one plane, into a reused output: the first argument the kernel, the
// second the vector unit, 0 pixel by pixel, 1 the one every build has, 2 AVX2 (skipped where the
// processor lacks it).
void BM_WarpKernel(benchmark::State& state) {
    const auto unit = static_cast<detail::VectorUnit>(state.range(1));
    if (unit == detail::VectorUnit::avx2 && detail::best_vector_unit() != unit) {
        state.SkipWithError("this processor lacks the vector unit");
        return;
    }
    const cv::Matx33d inverse = drift().inverse().params();
    const cv::Matx23d map(inverse(0, 0), inverse(0, 1), inverse(0, 2), inverse(1, 0), inverse(1, 1), inverse(1, 2));
    cv::Mat warped(FRAME, CV_32F);
    const bool bounded = kernel_of(state.range(0)) == WarpKernel::bounded;
    for (auto _ : state) {
        if (bounded) {
            detail::warp_bounded(frames().incoming[0], warped, map, 1000.0, unit);
        } else {
            detail::warp_cubic(frames().incoming[0], warped, map, 1000.f, unit);
        }
    }
}
BENCHMARK(BM_WarpKernel)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Visual profile: align on the 10 % subset, warp, running mean of the stack so far.
void BM_VisualStackingStep(benchmark::State& state) {
    const cv::Rect subset = nightloom::alignment::centred_subset(FRAME, 0.1);
    const ControlPoints target = find_control_points(frames().reference(subset));
    const std::array<cv::Mat, 3> stack = frames().incoming;
    const double n = 5.0;
    for (auto _ : state) {
        const TransformMatch match = find_transform(frames().incoming[1](subset), target, 1);
        std::array<cv::Mat, 3> warped = warp_planes(match.transform, {WarpKernel::cubic});
        for (int plane = 0; plane < 3; ++plane) {
            cv::addWeighted(stack[plane], n / (n + 1), warped[plane], 1 / (n + 1), 0.0, warped[plane]);
        }
        benchmark::DoNotOptimize(warped);
    }
}
BENCHMARK(BM_VisualStackingStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The stacker's warp and running mean of a colour frame: 0 the planes warped whole into a
// spare array and combined afterwards, 1 one pass in strips into the frame's own array, 2 the
// same pass into the spare array. The
// second argument is the frame's shift in rows: 0 has every band's results held back (the
// frame barely moved), 15 lets them go straight into the frame. The third is the kernel.
void BM_WarpIntoMean(benchmark::State& state) {
    const WarpOptions options{kernel_of(state.range(2))};
    const bool one_pass = state.range(0) >= 1;
    const bool into_spare = state.range(0) == 2;
    const SimilarityTransform transform(1.0, -0.0005, {-3.2, static_cast<double>(state.range(1)) + 0.3});
    const std::vector<int> shape{3, FRAME.height, FRAME.width};
    cv::Mat frame = nightloom::arrays::make(shape, CV_32F);
    cv::Mat stack = nightloom::arrays::make(shape, CV_32F);
    for (int plane = 0; plane < 3; ++plane) {
        frames().incoming[plane].copyTo(nightloom::arrays::plane(frame, plane));
        frames().incoming[plane].copyTo(nightloom::arrays::plane(stack, plane));
    }
    const cv::Mat counts(FRAME, CV_16U, cv::Scalar(5));
    cv::Mat new_counts(FRAME, CV_16U);
    cv::Mat spare = nightloom::arrays::make(shape, CV_32F);
    const nightloom::combine::Footprint footprint =
        nightloom::combine::warped_footprint(transform.inverse().params(), FRAME, FRAME);
    cv::Mat source = frame.clone();
    for (auto _ : state) {
        state.PauseTiming();
        frame.copyTo(source);
        state.ResumeTiming();
        if (one_pass) {
            nightloom::combine::warp_and_combine(transform, source, stack, counts, new_counts, footprint,
                                                 nightloom::combine::mean_scales(), into_spare ? spare : source,
                                                 options);
        } else {
            for (int plane = 0; plane < 3; ++plane) {
                cv::Mat warped = nightloom::arrays::plane(spare, plane);
                apply_transform_into(transform, nightloom::arrays::plane(source, plane), warped, options);
            }
            nightloom::combine::mean(spare, stack, counts, new_counts, footprint);
        }
        benchmark::DoNotOptimize(source.data);
    }
}
BENCHMARK(BM_WarpIntoMean)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({0, 15, 0})
    ->Args({1, 15, 0})
    ->Args({2, 15, 0})
    ->Args({1, -15, 0})
    ->Args({2, -15, 0})
    ->Args({0, 15, 1})
    ->Args({1, 15, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Photo profile: align on the whole frame, warp, running mean with a running variance that
// clips values above mean + 4 sigma, in preallocated buffers.
void BM_PhotoStackingStep(benchmark::State& state) {
    const cv::Rect subset = nightloom::alignment::centred_subset(FRAME, 1.0);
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
        std::array<cv::Mat, 3> x = warp_planes(match.transform, {WarpKernel::bounded});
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
