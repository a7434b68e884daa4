// Frame intake on a 4144 x 2822 16-bit RGGB frame: each stage alone, then the whole
// pre-process chain with calibration off and on. Wall-clock times, and the CPU time of all
// threads (the stages run parallel).

#include "image_fixtures.h"

#include "core/config.h"
#include "model/profiles.h"
#include "processing/intake/debayer.h"
#include "processing/intake/hot_pixel_remover.h"
#include "processing/intake/pre_process.h"
#include "processing/intake/remove_dark.h"
#include "processing/intake/remove_flat.h"
#include "processing/intake/standardize.h"
#include "readers/disk_image_reader.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

using namespace nightloom;

namespace {
// Times reading a FITS light frame, each pre-process stage alone and the whole chain, on synthetic
// frames written to a temporary folder. The first use of the shared frames creates the files and
// points the configuration at the master dark and flat. Single stages skip the disk and get a
// fresh in-memory mosaic for each iteration, while the chain starts from the file path.
constexpr int ROWS = 2822;
constexpr int COLS = 4144;

// Light, dark and flat frames on disk, written once.
struct Frames {
    Frames() {
        cv::RNG random(42);
        light = cv::Mat(ROWS, COLS, CV_16U);
        random.fill(light, cv::RNG::UNIFORM, 500, 4000);
        for (int i = 0; i < 2000; ++i)
            light.at<std::uint16_t>(random.uniform(0, ROWS), random.uniform(0, COLS)) = 60000;
        cv::Mat dark(ROWS, COLS, CV_16U);
        random.fill(dark, cv::RNG::UNIFORM, 300, 500);
        cv::Mat flat(ROWS, COLS, CV_16U);
        random.fill(flat, cv::RNG::UNIFORM, 20000, 30000);
        fixtures::write_fits(light_path(), light, USHORT_IMG, {.bayer_pattern = "RGGB", .exposure_time = 10});
        fixtures::write_fits(dark_path(), dark, USHORT_IMG);
        fixtures::write_fits(flat_path(), flat, USHORT_IMG);
        config::reset_store();
    }
    QString light_path() const { return dir.filePath(QStringLiteral("light.fits")); }
    QString dark_path() const { return dir.filePath(QStringLiteral("dark.fits")); }
    QString flat_path() const { return dir.filePath(QStringLiteral("flat.fits")); }
    ImagePtr mosaic() const {
        auto image = std::make_shared<Image>(light.clone());
        image->bayer_pattern = QStringLiteral("RGGB");
        return image;
    }
    QTemporaryDir dir;
    cv::Mat light;
};

const Frames& frames() {
    static const Frames instance;
    return instance;
}

IntakeSettings calibration(bool on) { return {on, on, frames().dark_path(), on, frames().flat_path()}; }

// Runs one stage on a fresh copy of the input each iteration; the copy is not timed.
void run_stage(benchmark::State& state, ImageProcessor& stage, const std::function<ImagePtr()>& input) {
    for (auto _ : state) {
        state.PauseTiming();
        const ImagePtr image = input();
        state.ResumeTiming();
        benchmark::DoNotOptimize(stage.process_image(image));
    }
}
}  // namespace

static void BM_ReadFits(benchmark::State& state) {
    // Fetched before the loop, so that creating the files is not timed.
    const QString path = frames().light_path();
    for (auto _ : state) benchmark::DoNotOptimize(read_disk_image(path));
}

static void BM_HotPixels(benchmark::State& state) {
    HotPixelRemover stage(calibration(true));
    run_stage(state, stage, [] { return frames().mosaic(); });
}

static void BM_Dark(benchmark::State& state) {
    RemoveDark stage(calibration(true));
    run_stage(state, stage, [] { return frames().mosaic(); });
}

static void BM_Flat(benchmark::State& state) {
    RemoveFlat stage(calibration(true));
    run_stage(state, stage, [] { return frames().mosaic(); });
}

static void BM_Debayer(benchmark::State& state) {
    Debayer stage(calibration(false));
    run_stage(state, stage, [] { return frames().mosaic(); });
}

// Mosaics OpenCV cannot demosaic (floats from calibration programs, signed 16 bits, 32-bit
// integers), by their OpenCV depth code: 5 float32, 3 int16, 4 int32.
static void BM_DebayerOfType(benchmark::State& state) {
    Debayer stage(calibration(false));
    const int depth = static_cast<int>(state.range(0));
    run_stage(state, stage, [depth] {
        ImagePtr image = frames().mosaic();
        image->data.convertTo(image->data, depth);
        return image;
    });
}

// The light frame's sensor values in grey and as a colour picture (the mosaic repeated), 16-bit,
// in each format the standard reader decodes itself: 0 PNG, 1 TIFF.
static void BM_ReadStandard(benchmark::State& state) {
    static const QString extensions[] = {QStringLiteral(".png"), QStringLiteral(".tif")};
    const QString path = frames().dir.filePath(QStringLiteral("colour") + extensions[state.range(0)]);
    if (!QFile::exists(path)) {
        cv::Mat colour;
        cv::merge(std::vector<cv::Mat>(3, frames().light), colour);
        cv::imwrite(path.toStdString(), colour);
    }
    for (auto _ : state) benchmark::DoNotOptimize(read_disk_image(path));
}

static void BM_Standardize(benchmark::State& state) {
    static const ImagePtr debayered = Debayer(calibration(false)).process_image(frames().mosaic());
    Standardize stage;
    run_stage(state, stage, [] { return debayered->clone(); });
}

// The chain as the pre-process worker runs it, from the path: includes the file-size wait of
// one visual polling period (10 ms) before every read.
static void BM_PreProcessChain(benchmark::State& state) {
    const auto stages = make_pre_process_stages(VisualProfile(), calibration(state.range(0) != 0));
    const QString path = frames().light_path();
    for (auto _ : state) {
        QueueItem current = path;
        for (const ProcessorPtr& stage : stages) current = stage->process_image(current);
        benchmark::DoNotOptimize(image_in(current));
    }
}

BENCHMARK(BM_ReadFits)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_HotPixels)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Dark)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Flat)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Debayer)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_DebayerOfType)
    ->ArgName("depth")
    ->Arg(CV_32F)
    ->Arg(CV_16S)
    ->Arg(CV_32S)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ReadStandard)
    ->ArgName("format")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_Standardize)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_PreProcessChain)
    ->ArgName("calibration")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
