// The GUI thread's share of a new result in the main window: the screen image becomes the
// view's pixmap, the histograms are painted and the labels refreshed. The screen image and
// the histograms themselves are made by the post-process worker, before this.
//
//   xvfb-run -a build/bench/ui/bench_update_display [--benchmark_repetitions=5]
// (or with QT_QPA_PLATFORM=offscreen, the default when no display is named)

#include "shown_window.h"

#include "core/memory_tuning.h"
#include "model/live_data.h"
#include "processing/display/histogram_computer.h"
#include "processing/display/qimage_generator.h"
#include "ui/widgets/histogram_view.h"
#include "ui/widgets/image_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

using namespace nightloom;

namespace {

constexpr int WIDTH = 4144;
constexpr int HEIGHT = 2822;

// A colour result in the output layout (rows, columns, 3; uint16) with a sky gradient and
// noise, published as the post-process worker publishes it.
struct PublishedResult {
    PublishedResult(DynamicData& live_data, unsigned seed) : live_data(live_data) {
        cv::Mat pixels(HEIGHT, WIDTH, CV_16UC3);
        cv::randn(pixels, cv::Scalar(9000, 10000, 11000), cv::Scalar(2500, 2500, 2500));
        pixels += cv::Scalar(seed * 500.0, 0, 0);
        const int shape[] = {HEIGHT, WIDTH, 3};
        image = std::make_shared<Image>(cv::Mat(3, shape, CV_16U, pixels.data).clone(), ColourAxis::last);
        screen = std::make_shared<const QImage>(make_screen_image(*image));
        HistogramComputer(live_data).process_image(image);
        histograms = live_data.histogram_container();
    }
    // As the worker and the controller do: the window redraws when the result is set.
    void publish() const {
        live_data.set_post_processor_result_qimage(screen);
        live_data.set_histogram_container(histograms);
        live_data.set_post_processor_result(image);
    }
    DynamicData& live_data;
    ImagePtr image;
    std::shared_ptr<const QImage> screen;
    std::shared_ptr<const HistogramContainer> histograms;
};

struct Fixture : ShownWindow {
    Fixture() {
        histogram_view = window->findChild<HistogramView*>(QStringLiteral("histogram_view"));
        image_view = window->findChild<ImageView*>(QStringLiteral("image_view"));
        image_view->adjustZoom();
    }
    HistogramView* histogram_view = nullptr;
    ImageView* image_view = nullptr;
    // Two results taken in turn, so that each refresh shows a picture the view has not shown.
    std::array<PublishedResult, 2> results{PublishedResult(live_data, 0), PublishedResult(live_data, 1)};
};

// Made by the first benchmark, ended before the application object goes.
std::unique_ptr<Fixture> shared_fixture;

Fixture& fixture() {
    if (!shared_fixture) shared_fixture = std::make_unique<Fixture>();
    return *shared_fixture;
}

// A new result and the histogram painted at once.
void show_next_result(Fixture& f, std::size_t& turn) {
    f.results[turn++ % 2].publish();
    f.histogram_view->repaint();
}

void BM_UpdateDisplayNewColourResult(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t turn = 0;
    for (auto _ : state) show_next_result(f, turn);
}
BENCHMARK(BM_UpdateDisplayNewColourResult)->Unit(benchmark::kMillisecond);

// The same, and the central view painted with the new picture fitted into it.
void BM_UpdateDisplayAndPaintTheView(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t turn = 0;
    for (auto _ : state) {
        show_next_result(f, turn);
        f.image_view->viewport()->repaint();
    }
}
BENCHMARK(BM_UpdateDisplayAndPaintTheView)->Unit(benchmark::kMillisecond);

// A full refresh alone: it follows the window's own commands.
void BM_FullRefresh(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) f.window->update_display();
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMicrosecond);

// What else a stacked frame changes, as the window hears of it: each worker busy then idle,
// each queue filled and emptied, the stack's size, exposure and processing time. (The frame
// report and the new result are measured on their own.)
void BM_FiguresOfOneFrame(benchmark::State& state) {
    Fixture& f = fixture();
    DynamicData& data = f.live_data;
    int size = 0;
    for (auto _ : state) {
        for (SignalingQueue* queue :
             {&data.pre_process_queue, &data.stacker_queue, &data.process_queue, &data.save_queue}) {
            queue->put(QStringLiteral("item"));
            (void)queue->try_get();
        }
        for (const DynamicData::Worker worker : DynamicData::WORKERS) {
            data.set_busy(worker, true);
            data.set_busy(worker, false);
        }
        data.set_stack_size(++size);
        data.set_total_exposure_time(size * 10.0);
        data.set_last_timing(size % 2 ? 1.5 : 2.5);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FiguresOfOneFrame)->Unit(benchmark::kMicrosecond);

// A new frame report when the night's log already holds range(0) reports: what the Frames
// panel costs the refresh that follows every frame, with the panel shown and painted.
void BM_NewFrameReport(benchmark::State& state) {
    Fixture& f = fixture();
    DynamicData& data = f.live_data;
    data.clear_frame_log();
    const auto report = [](std::size_t index) {
        FrameReport made;
        made.frame = QStringLiteral("frame_%1.fits").arg(index);
        made.verdict = index % 17 == 0 ? FrameVerdict::rejected : FrameVerdict::accepted;
        made.quality.star_count = 120;
        made.quality.fwhm = 3.0 + 0.01 * static_cast<double>(index % 50);
        made.quality.eccentricity = 0.2;
        made.quality.background = {1500, 1480, 1460};
        made.quality.noise = {20, 18, 19};
        made.quality.match_count = 48;
        return made;
    };
    for (std::size_t index = 0; index < static_cast<std::size_t>(state.range(0)); ++index)
        data.add_frame_report(report(index));
    std::size_t next = data.frame_log().reports().size();
    for (auto _ : state) {
        data.add_frame_report(report(next++));
        f.window->repaint();
    }
    state.counters["reports"] = static_cast<double>(data.frame_log().reports().size());
    data.clear_frame_log();
}
BENCHMARK(BM_NewFrameReport)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    nightloom::keep_freed_memory_for_reuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared_fixture.reset();
    return 0;
}
