// The saved session of a 4144 x 2822 colour camera: how long a save takes and how many bytes
// it writes, and the time of a frame with a save after every frame against none.
//   taskset -c 10,11 bench_session --benchmark_filter=Save
//   taskset -c 10,11 bench_session --benchmark_filter=Frame

#include "logic/session_autosaver.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "stack/step_stacker.h"
#include "star_field.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <utility>

using namespace nightloom;

namespace {

const cv::Size SENSOR(4144, 2822);
constexpr int FRAMES_TIMED = 4;

const std::vector<stelmatch::testing::Star>& sky_stars() {
    static const auto stars =
        stelmatch::testing::random_stars(1500, cv::Rect2d(-100, -100, SENSOR.width + 200, SENSOR.height + 200), 3);
    return stars;
}

// Frame index of a night: the field drifting by a few pixels a frame, in three planes.
ImagePtr colour_frame(int index) {
    using namespace stelmatch::testing;
    const auto moved = transformed(sky_stars(), about_centre({SENSOR.width / 2.0, SENSOR.height / 2.0}, 0.0005 * index,
                                                             1.0, {1.3 * index, -0.8 * index}));
    std::vector<cv::Mat> planes;
    for (int k = 0; k < 3; ++k)
        planes.push_back(
            render(SENSOR, moved, {1000.0 + 200 * k, 20.0, 1.6, static_cast<std::uint64_t>(index * 3 + k + 1)}));
    auto frame = std::make_shared<Image>(arrays::from_planes(planes));
    frame->exposure_time = 30;
    frame->origin = QStringLiteral("FILE : light_%1.fits").arg(index);
    return frame;
}

qint64 folder_bytes(const QString& folder) {
    qint64 bytes = 0;
    for (QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories); files.hasNext();)
        bytes += QFileInfo(files.next()).size();
    return bytes;
}

void SaveColourStack(benchmark::State& state) {
    SignalingQueue queue;
    PhotoProfile photo;
    StepStacker stacker(queue, photo);
    for (int index = 0; index < 2; ++index) stacker.step(colour_frame(index));
    SavedSession session;
    session.stack = stacker.saved_stack();
    session.frames.resize(240);
    QTemporaryDir work;
    for (auto _ : state) save_session(session, work.path());
    state.counters["bytes"] = static_cast<double>(folder_bytes(work.path()));
}
BENCHMARK(SaveColourStack)->Unit(benchmark::kMillisecond)->Iterations(5);

// A frame's stacking alone is timed; with saving on, the state of every frame is handed to the
// autosaver, which writes it while the next frame is stacked.
void FrameTime(benchmark::State& state) {
    const bool autosave = state.range(0) != 0;
    SignalingQueue queue;
    PhotoProfile photo;
    StepStacker stacker(queue, photo);
    QTemporaryDir work;
    SessionAutosaver autosaver;
    // Made beforehand: a save must find no idle time between frames that a session would not have.
    std::vector<ImagePtr> frames;
    for (int index = 0; index <= FRAMES_TIMED; ++index) frames.push_back(colour_frame(index));
    stacker.step(frames[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        stacker.step(std::exchange(frames[next++], nullptr));
        if (autosave) {
            SavedSession session;
            session.stack = stacker.saved_stack();
            autosaver.submit(std::move(session), work.path());
        }
    }
    autosaver.wait();
}
BENCHMARK(FrameTime)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(FRAMES_TIMED)->UseRealTime();

}  // namespace
