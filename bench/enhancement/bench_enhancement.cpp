// Post-process chain and saver on a stack result of a 4144 x 2822 colour camera.
//   bench_enhancement --benchmark_filter=Chain

#include "model/array_utils.h"
#include "model/live_data.h"
#include "output/image_writer.h"
#include "processing/enhancement/background_model.h"
#include "processing/enhancement/post_process.h"
#include "star_light.h"

#include <opencv2/imgproc.hpp>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

using namespace nightloom;

namespace {

// Times the post-process chain, each of its stages and the image writer on one synthetic colour
// stack. The stack is built once, on first use, and shared; the benchmarks take clones of it, so
// the shared one stays as it was made. A benchmark passes its clone through the stages in order,
// each stage's output being the next one's input. Single stages are picked by their position in
// the joined list and fed what the stages before them produce.
constexpr int ROWS = 2822;
constexpr int COLS = 4144;

// A mean stack of 16-bit frames: a sky with a gradient and a colour cast, noise, a few thousand
// stars of all brightnesses, and a zero border left by the alignment.
const Image& stack_result() {
    static const Image result = [] {
        std::mt19937 random(42);
        std::vector<cv::Mat> planes;
        const double sky[] = {2400, 1800, 1500};
        const cv::Mat stars = bench::star_light({COLS, ROWS}, random);
        for (int k = 0; k < 3; ++k) {
            cv::Mat plane(ROWS, COLS, CV_32F);
            cv::randn(plane, sky[k], 60);
            for (int r = 0; r < ROWS; ++r) plane.row(r) += r * 0.1;
            plane += stars;
            plane.rowRange(0, 12).setTo(0);
            plane.colRange(0, 20).setTo(0);
            planes.push_back(plane);
        }
        return Image(arrays::from_planes(planes), ColourAxis::first);
    }();
    return result;
}

ImagePtr run(const std::vector<ProcessorPtr>& stages, ImagePtr image) {
    // The item is replaced by each stage's return value, so an empty list of stages gives the
    // input image back.
    QueueItem current = image;
    for (const ProcessorPtr& stage : stages) current = stage->process_image(current);
    return image_in(current);
}

ImagePtr stack_copy() { return stack_result().clone(); }

void BM_ChainWithDefaults(benchmark::State& state) {
    DynamicData live_data;
    const std::vector<ProcessorPtr> chain = make_post_process_stages(live_data).whole_chain();
    const ImagePtr stack = stack_copy();
    for (auto _ : state) benchmark::DoNotOptimize(run(chain, stack));
}
BENCHMARK(BM_ChainWithDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();

// One stage of the chain (1: the background extraction, 2: the display pass) on what the
// stages before it hand on; each gets a fresh copy outside the timing.
void bench_stage(benchmark::State& state, int position, void (*configure)(const AdjustableStages&)) {
    DynamicData live_data;
    const PostProcessStages stages = make_post_process_stages(live_data);
    const std::vector<ProcessorPtr> chain = stages.whole_chain();
    const ImagePtr input = run({chain.begin(), chain.begin() + position}, stack_copy());
    if (configure) configure(stages.adjustable);
    ImagePtr image;
    ImagePtr result;
    for (auto _ : state) {
        state.PauseTiming();
        // Releasing the previous copy and result is not part of the stage.
        result.reset();
        image = input->clone();
        state.ResumeTiming();
        result = chain[position]->process_image(image);
    }
}

void BM_BackgroundExtraction(benchmark::State& state) {
    bench_stage(state, 1, [](const AdjustableStages& s) { s.background->parameters().active->set_value(true); });
}
void BM_BackgroundExtractionDegree4(benchmark::State& state) {
    bench_stage(state, 1, [](const AdjustableStages& s) {
        s.background->parameters().active->set_value(true);
        s.background->parameters().degree->set_value(QStringLiteral("4"));
    });
}
// The extraction's two halves: fitting the sky on the binned copy, and taking it away from
// every pixel.
std::vector<cv::Mat> stack_planes() {
    const cv::Mat& data = stack_result().data;
    return {arrays::plane(data, 0), arrays::plane(data, 1), arrays::plane(data, 2)};
}
void BM_BackgroundFit(benchmark::State& state) {
    const std::vector<cv::Mat> planes = stack_planes();
    for (auto _ : state) benchmark::DoNotOptimize(fit_background(planes, 2));
}
void BM_BackgroundSubtract(benchmark::State& state) {
    const std::vector<cv::Mat> planes = stack_planes();
    const BackgroundModel model = fit_background(planes, 2);
    std::vector<cv::Mat> outputs;
    subtract_background(planes, model, outputs);
    for (auto _ : state) subtract_background(planes, model, outputs);
}
BENCHMARK(BM_BackgroundFit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackgroundSubtract)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackgroundExtraction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BackgroundExtractionDegree4)->Unit(benchmark::kMillisecond)->UseRealTime();
// The display pass with the stretch, the levels and the colour balance it does the work of.
void BM_DisplayPassDefaults(benchmark::State& state) { bench_stage(state, 2, nullptr); }
void BM_DisplayPassLevels(benchmark::State& state) {
    bench_stage(state, 2, [](const AdjustableStages& s) {
        const Levels::Parameters& levels = s.levels->parameters();
        levels.midtones->set_value(1.4);
        levels.black->set_value(2000.0);
        levels.white->set_value(60000.0);
    });
}
void BM_DisplayPassGainsAndSaturation(benchmark::State& state) {
    bench_stage(state, 2, [](const AdjustableStages& s) {
        const ColorBalance::Parameters& balance = s.color_balance->parameters();
        balance.red->set_value(1.2);
        balance.blue->set_value(0.9);
        balance.saturation->set_value(1.5);
    });
}
BENCHMARK(BM_DisplayPassDefaults)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayPassLevels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayPassGainsAndSaturation)->Unit(benchmark::kMillisecond)->UseRealTime();

void bench_save(benchmark::State& state, const char* file_name) {
    DynamicData live_data;
    const ImagePtr result = run(make_post_process_stages(live_data).whole_chain(), stack_copy());
    QTemporaryDir dir;
    const QString destination = dir.filePath(QLatin1String(file_name));
    for (auto _ : state)
        if (!write_image_file(*result, destination).success) state.SkipWithError("write failed");
}
void BM_SaveJpeg(benchmark::State& state) { bench_save(state, "web_image.jpg"); }
void BM_SavePng(benchmark::State& state) { bench_save(state, "stack_image.png"); }
void BM_SaveTiff(benchmark::State& state) { bench_save(state, "stack_image.tiff"); }
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SaveTiff)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
