/*
 * Feeds a running session with frames at a set pace and measures how it copes. One timer delivers
 * the files, another samples memory and backlog, and the stage times are parsed from the message
 * hub's lines. The run waits for the last arrival, then for the frames to be read, then for the
 * controller to become idle. The lambdas share the function's local counters by reference, and the
 * timers need this thread's event loop to be served.
 */
#include "cli/common/soak.h"

#include "cli/common/process_memory.h"
#include "cli/common/progress.h"
#include "core/messaging.h"
#include "logic/controller.h"
#include "model/live_data.h"
#include "model/statistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nightloom::cli {

namespace {

constexpr int SAMPLE_PERIOD_MS = 1000;
constexpr int MOST_MEMORY_SAMPLES = 120;
constexpr int EDGE_FRAMES = 100;

double round3(double value) { return std::round(value * 1000.0) / 1000.0; }

// Medians of the first and the last EDGE_FRAMES values, in the order they came.
QJsonObject first_and_last(const std::vector<double>& values) {
    // Short runs overlap: 150 values share 50 between the two parts, and 60 values give the same
    // median twice.
    const std::size_t edge = std::min<std::size_t>(EDGE_FRAMES, values.size());
    std::vector<double> first(values.begin(), values.begin() + edge);
    std::vector<double> last(values.end() - edge, values.end());
    return {{QStringLiteral("first_100_median"), round3(median_of(first))},
            {QStringLiteral("last_100_median"), round3(median_of(last))}};
}

// The pool file as a new frame in the scan folder, as capture software delivers it: written
// aside, then renamed in.
bool deliver(const SoakSettings& settings, int index) {
    // The index is used as it comes, so the pool must hold a file for each arrival, which is what
    // soak_pool_problem tests.
    const QString source = settings.pool[index];
    // Index 7 with a "fits" file gives soak_000007.fits; the zeros make the names sort in order of
    // arrival.
    const QString name =
        QStringLiteral("soak_%1.%2").arg(index, 6, 10, QLatin1Char('0')).arg(QFileInfo(source).suffix());
    const QString staged = QDir(settings.staging_folder).filePath(name);
    // A link shares the file's data, so a delivery adds next to no disk work to what is being
    // measured. The copy is tried when linking fails, for instance across file systems.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(staged).constData()) != 0 &&
        !QFile::copy(source, staged))
        return false;
    // Within one file system the rename makes the whole file appear at once, so the scanner cannot
    // meet a half-written one. QFile::rename does not overwrite: a file of that name left in the
    // scan folder makes the delivery fail.
    return QFile::rename(staged, QDir(settings.scan_folder).filePath(name));
}

}  // namespace

std::optional<QString> soak_pool_problem(const QStringList& pool, int arrivals) {
    if (pool.size() >= arrivals) return std::nullopt;
    return QStringLiteral(
               "%1 frames cannot feed %2 arrivals: each needs a frame of its own, as a repeated frame is "
               "stacked once")
        .arg(pool.size())
        .arg(arrivals);
}

QJsonObject run_soak(Controller& controller, const SoakSettings& settings) {
    const DynamicData& live_data = controller.live_data();
    std::vector<double> stack_ms;
    std::vector<double> pre_process_ms;
    std::vector<double> post_process_ms;
    std::vector<double> stacked_at_s;  // when each frame's stacking ended
    int discarded = 0;
    int arrived = 0;
    int deepest_backlog = 0;
    int deepest_waiting_paths = 0;
    QElapsedTimer clock;

    // "End stack on x in 412.5 ms" gives the stage "stack" and 412.5. The pattern must follow the
    // wording of the log: a line that does not fit is passed over, its time is missing from the
    // figures, and a missing pre-process line also holds up the wait for the drain.
    const QRegularExpression end_line(QStringLiteral(R"(End (pre-process|stack|post-process) on .* in ([0-9.]+) ms$)"));
    QObject receiver;  // the workers dispatch from their threads: figures are kept in this one
    // Lines sent from worker threads are queued to the receiver's thread and handled while events
    // are processed, so the vectors and counters need no lock.
    QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, &receiver, [&](const QString& line) {
        if (line.contains(QLatin1String("Image is DISCARDED"))) ++discarded;
        const auto end = end_line.match(line);
        if (!end.hasMatch()) return;
        const QString stage = end.captured(1);
        const double ms = end.captured(2).toDouble();
        if (stage == QLatin1String("stack")) {
            stack_ms.push_back(ms);
            stacked_at_s.push_back(clock.elapsed() / 1000.0);
        } else if (stage == QLatin1String("pre-process")) {
            pre_process_ms.push_back(ms);
        } else {
            post_process_ms.push_back(ms);
        }
    });
    QObject::connect(&live_data.pre_process_queue, &SignalingQueue::size_changed_signal, &receiver,
                     [&](int size) { deepest_waiting_paths = std::max(deepest_waiting_paths, size); });

    QJsonArray memory;  // [seconds, resident MB, frames waiting]
    long highest_mb = 0;
    int samples = 0;
    // 50 arrived, 30 stacking runs and 5 discarded leave 15. It counts log lines already handled
    // here, so it can trail the workers a little.
    const auto backlog = [&] { return arrived - static_cast<int>(stack_ms.size()) - discarded; };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const long mb = current_rss_mb();
        highest_mb = std::max(highest_mb, mb);
        deepest_backlog = std::max(deepest_backlog, backlog());
        // Thinned as the run goes on, so that a night fits in a few lines.
        const int every = 1 + static_cast<int>(settings.arrivals * settings.interval_s / MOST_MEMORY_SAMPLES);
        // 3600 frames at 10 s make 36000 s, so every is 301 and about 120 of the samples, taken
        // once a second, are kept. The peaks above still take in each sample.
        if (samples++ % every == 0)
            memory.append(QJsonArray{round3(clock.elapsed() / 1000.0), static_cast<double>(mb), backlog()});
    });

    Progress progress("bench", "frames", settings.arrivals);
    int failed_deliveries = 0;
    QTimer feeder;
    feeder.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        // Every arrival due by now, even when the event loop was held up: the camera does not wait.
        const int due =
            std::min(settings.arrivals, settings.interval_s > 0
                                            ? static_cast<int>(clock.elapsed() / 1000.0 / settings.interval_s) + 1
                                            : settings.arrivals);
        // With an interval of 10 s, 3 frames are due at 25 s, and a late tick delivers all it
        // missed. A failed delivery counts as arrived too, so the run moves on to the next file.
        for (; arrived < due; ++arrived)
            if (!deliver(settings, arrived)) ++failed_deliveries;
        deepest_backlog = std::max(deepest_backlog, backlog());
        progress.update(static_cast<int>(stack_ms.size()));
        if (arrived >= settings.arrivals) feeder.stop();
    });
    // Started before the timers, whose lambdas read it to tell what is due and when a sample was
    // taken.
    clock.start();
    sampler.start(SAMPLE_PERIOD_MS);
    // At least 1 ms, as a timer of 0 would fire on each pass of the event loop.
    feeder.start(std::max(1, static_cast<int>(settings.interval_s * 1000)));
    // The feeder runs from inside processEvents, so without this loop no frame would arrive.
    while (arrived < settings.arrivals) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        progress.update(static_cast<int>(stack_ms.size()));
    }
    const double last_arrival_s = clock.elapsed() / 1000.0;
    // The chain looks idle until the scanner has seen the last arrivals: each frame is read first.
    QElapsedTimer draining;
    draining.start();
    const qint64 timeout_ms = settings.timeout_s * 1000LL;
    // Frames that could not be delivered will not be read, so they are taken off the number waited
    // for.
    while (static_cast<int>(pre_process_ms.size()) < arrived - failed_deliveries && draining.elapsed() < timeout_ms) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        progress.update(static_cast<int>(stack_ms.size()));
    }
    // Gets what the first wait left of the limit: after 600 s of 3600 s, 3000 s remain. Once the
    // time is used up it is 0, not a negative number.
    const bool drained =
        controller.wait_until_idle(static_cast<int>(std::max<qint64>(timeout_ms - draining.elapsed(), 0)));
    sampler.stop();
    // Added outside the thinning, so that the series ends with the state after the drain.
    memory.append(QJsonArray{round3(clock.elapsed() / 1000.0), static_cast<double>(current_rss_mb()), backlog()});
    highest_mb = std::max(highest_mb, current_rss_mb());

    // Under a backlog, the time from one stacked frame to the next is what each frame costs.
    std::vector<double> cycle_s;
    // Five stacked frames give four intervals; one frame or none gives an empty list.
    for (std::size_t i = 1; i < stacked_at_s.size(); ++i) cycle_s.push_back(stacked_at_s[i] - stacked_at_s[i - 1]);
    // "stacked" is the size of the live stack, while "stacking_runs" counts the log's end lines.
    // "peak_sampled" comes from this run's samples, whereas "peak" is the kernel's mark for the
    // whole life of the process and may date from before the run.
    return {
        {QStringLiteral("arrived"), arrived},
        {QStringLiteral("delivery_failures"), failed_deliveries},
        {QStringLiteral("stacked"), live_data.stack_size()},
        {QStringLiteral("stacking_runs"), static_cast<int>(stack_ms.size())},
        {QStringLiteral("discarded"), discarded},
        {QStringLiteral("enhanced"), static_cast<int>(post_process_ms.size())},
        {QStringLiteral("drained"), drained},
        {QStringLiteral("wall_s"), round3(clock.elapsed() / 1000.0)},
        {QStringLiteral("last_arrival_s"), round3(last_arrival_s)},
        {QStringLiteral("stack_ms"), first_and_last(stack_ms)},
        {QStringLiteral("pre_process_ms"), first_and_last(pre_process_ms)},
        {QStringLiteral("post_process_ms"), first_and_last(post_process_ms)},
        {QStringLiteral("cycle_s"), first_and_last(cycle_s)},
        {QStringLiteral("deepest_backlog"), deepest_backlog},
        {QStringLiteral("deepest_pre_process_queue"), deepest_waiting_paths},
        {QStringLiteral("rss_mb"), QJsonObject{{QStringLiteral("peak_sampled"), static_cast<double>(highest_mb)},
                                               {QStringLiteral("peak"), static_cast<double>(peak_rss_mb())},
                                               {QStringLiteral("last"), static_cast<double>(current_rss_mb())},
                                               {QStringLiteral("over_time"), memory}}},
    };
}

}  // namespace nightloom::cli
