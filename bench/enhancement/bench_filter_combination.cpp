// The colour picture of stacks per filter from a 4144 x 2822 mono camera: L+RGB (four stacks)
// and HOO (two), the whole stage as the post-process chain runs it.
//   bench_filter_combination --benchmark_filter=LRGB

#include "model/filter_stacks.h"
#include "processing/enhancement/filter_combination.h"
#include "star_light.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace nightloom;

namespace {

constexpr int ROWS = 2822;
constexpr int COLS = 4144;

// A filter's mean stack: its sky with a gradient, noise, a few thousand stars as bright as the
// filter lets them be, and a border no frame covered.
FilterStack filter_stack(const QString& filter, double transmission, unsigned seed) {
    std::mt19937 random(seed);
    const cv::Mat stars = bench::star_light({COLS, ROWS}, random);
    cv::Mat pixels(ROWS, COLS, CV_32F);
    cv::randn(pixels, 1800, 60);
    for (int r = 0; r < ROWS; ++r) pixels.row(r) += r * 0.1;
    pixels += stars;
    pixels *= transmission;
    cv::Mat counts(ROWS, COLS, CV_16U, cv::Scalar(20));
    counts.rowRange(0, 12).setTo(0);
    counts.colRange(0, 20).setTo(0);
    FilterStack stack{filter, pixels, counts, {}};
    stack.record.frame_count = 20;
    return stack;
}

ImagePtr published(const std::vector<std::pair<const char*, double>>& filters) {
    FilterStacks stacks;
    unsigned seed = 1;
    for (const auto& [filter, transmission] : filters)
        stacks.push_back(filter_stack(QLatin1String(filter), transmission, seed++));
    auto image = std::make_shared<Image>(stacks.back().pixels);
    image->filter_stacks = std::make_shared<const FilterStacks>(std::move(stacks));
    return image;
}

void bench_palette(benchmark::State& state, const std::vector<std::pair<const char*, double>>& filters) {
    const ImagePtr stack = published(filters);
    FilterCombination combination;
    for (auto _ : state) benchmark::DoNotOptimize(combination.process_image(stack));
}

void BM_CombineLRGB(benchmark::State& state) {
    bench_palette(state, {{"L", 1.0}, {"R", 0.4}, {"G", 0.35}, {"B", 0.3}});
}
BENCHMARK(BM_CombineLRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CombineHOO(benchmark::State& state) { bench_palette(state, {{"Ha", 0.08}, {"OIII", 0.05}}); }
BENCHMARK(BM_CombineHOO)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statistics that scale one filter's stack.
void BM_FilterLevels(benchmark::State& state) {
    const FilterStack stack = filter_stack(QStringLiteral("L"), 1.0, 1);
    for (auto _ : state) benchmark::DoNotOptimize(filter_levels(stack));
}
BENCHMARK(BM_FilterLevels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
