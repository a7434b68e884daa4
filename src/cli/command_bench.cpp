// nightloom-cli bench: a real session (real threads, temporary scan, work and web folders, no
// web server) fed with the frames of a folder one at a time, each after the previous one was
// fully handled; prints one JSON line of timings.

#include "cli/command.h"
#include "cli/common/progress.h"
#include "core/config.h"
#include "core/log.h"
#include "core/messaging.h"
#include "logic/controller.h"
#include "model/data.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>

namespace nightloom::cli {

namespace {
constexpr const char* USAGE =
    "bench FRAMES_DIR [--profile visual|photo] [--mode mean|sum] [--no-align] [--frames N]\n"
    "  FRAMES_DIR              folder whose frames are fed in name order, each once the last is done\n"
    "  --profile visual|photo  running profile (default visual)\n"
    "  --mode mean|sum         stacking mode (default mean)\n"
    "  --no-align              stack without aligning\n"
    "  --frames N              feed only the first N frames (default 0: all)\n"
    "\n"
    "Runs with private settings and folders and prints one JSON line: frames stacked and\n"
    "discarded, detection and full processing times, median time of each stage, peak memory.";
constexpr int FRAME_TIMEOUT_MS = 120000;

struct Samples {
    std::vector<double> values;
    double median() const { return quantile(0.5); }
    double quantile(double q) const {
        if (values.empty()) return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(q * (sorted.size() - 1) + 0.5)];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

double round3(double value) { return std::round(value * 1000.0) / 1000.0; }

QStringList frame_files(const QString& folder, int limit) {
    QStringList files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (entry.fileName().startsWith(QLatin1Char('.'))) continue;
        files << entry.absoluteFilePath();
        if (limit > 0 && files.size() >= limit) break;
    }
    return files;
}

long peak_rss_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

int bench(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption profile_option(QStringLiteral("profile"), QString(), QStringLiteral("profile"),
                                            QStringLiteral("visual"));
    const QCommandLineOption mode_option(QStringLiteral("mode"), QString(), QStringLiteral("mode"), QStringLiteral("mean"));
    const QCommandLineOption no_align_option(QStringLiteral("no-align"));
    const QCommandLineOption frames_option(QStringLiteral("frames"), QString(), QStringLiteral("count"), QStringLiteral("0"));
    parser.addOptions({profile_option, mode_option, no_align_option, frames_option});
    if (!parser.parse(QStringList{QStringLiteral("bench")} + arguments))
        return usage_error(USAGE, parser.errorText());
    const QString profile = parser.value(profile_option);
    const QString mode = parser.value(mode_option);
    bool count_ok = false;
    const int frame_limit = parser.value(frames_option).toInt(&count_ok);
    if (parser.positionalArguments().size() != 1) return usage_error(USAGE, QStringLiteral("one FRAMES_DIR is needed"));
    if (profile != QLatin1String("visual") && profile != QLatin1String("photo"))
        return usage_error(USAGE, QStringLiteral("--profile is visual or photo"));
    if (mode != QLatin1String("mean") && mode != QLatin1String("sum"))
        return usage_error(USAGE, QStringLiteral("--mode is mean or sum"));
    if (!count_ok || frame_limit < 0) return usage_error(USAGE, QStringLiteral("--frames takes a whole number"));
    const QStringList frames = frame_files(parser.positionalArguments().front(), frame_limit);
    if (frames.isEmpty()) {
        std::fprintf(stderr, "nightloom-cli: no frame files in %s\n", qPrintable(parser.positionalArguments().front()));
        return 1;
    }

    // A private home keeps the user's settings and log untouched.
    QTemporaryDir home;
    QTemporaryDir folders;
    if (!home.isValid() || !folders.isValid()) {
        std::fprintf(stderr, "nightloom-cli: cannot create temporary folders\n");
        return 1;
    }
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* name : {"scan", "work", "web"}) QDir(folders.path()).mkpath(QLatin1String(name));
    if (!load_settings()) return 1;
    set_log_level(spdlog::level::warn);
    config::set_scan_folder_path(folders.filePath(QStringLiteral("scan")));
    config::set_work_folder_path(folders.filePath(QStringLiteral("work")));
    config::set_web_folder_path(folders.filePath(QStringLiteral("web")));
    config::set_profile(profile == QLatin1String("photo") ? Controller::PHOTO_PROFILE : Controller::EAA_PROFILE);
    I18n::setup();

    // The workers' own end messages and the controller's full processing time of each frame.
    std::map<QString, Samples> stage_ms;
    Samples full_time_s;
    const QRegularExpression end_line(QStringLiteral(R"(End (\S+) on .* in ([0-9.]+) ms$)"));
    const QRegularExpression full_time_line(QStringLiteral(R"(\* Full processing time for '.*' : ([0-9.]+) s$)"));
    QObject main_thread_receiver;  // workers dispatch from their threads: collect in this one
    QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, &main_thread_receiver, [&](const QString& line) {
        if (const auto end = end_line.match(line); end.hasMatch())
            stage_ms[end.captured(1)].values.push_back(end.captured(2).toDouble());
        else if (const auto full = full_time_line.match(line); full.hasMatch())
            full_time_s.values.push_back(full.captured(1).toDouble());
    });

    Controller controller;
    controller.set_stacking_mode(mode == QLatin1String("sum") ? I18n::STACKING_MODE_SUM : I18n::STACKING_MODE_MEAN);
    controller.set_align_before_stack(!parser.isSet(no_align_option));
    try {
        controller.start_session();
    } catch (const SessionError& error) {
        std::fprintf(stderr, "nightloom-cli: %s\n%s\n", qPrintable(error.message), qPrintable(error.details));
        return EXIT_FAILED;
    }

    // Detection time: from the rename into the scan folder to the path reaching the queue.
    Samples detect_ms;
    QElapsedTimer since_rename;
    QObject::connect(&DYNAMIC_DATA.pre_process_queue, &SignalingQueue::size_changed_signal, [&](int size) {
        if (size > 0 && since_rename.isValid()) {
            detect_ms.values.push_back(since_rename.nsecsElapsed() / 1e6);
            since_rename.invalidate();
        }
    });
    const QDir scan(folders.filePath(QStringLiteral("scan")));
    Progress progress("bench", "frames", static_cast<int>(frames.size()));
    for (int index = 0; index < frames.size(); ++index) {
        const QString name = QStringLiteral("frame_%1.%2").arg(index, 5, 10, QLatin1Char('0')).arg(QFileInfo(frames[index]).suffix());
        // Staged beside the scan folder, on the same file system: the rename is the frame's arrival.
        const QString staging = QDir(folders.path()).filePath(name);
        if (!QFile::copy(frames[index], staging)) {
            progress.print_line(stderr, QStringLiteral("nightloom-cli: cannot copy ") + frames[index]);
            return EXIT_FAILED;
        }
        since_rename.start();
        QFile::rename(staging, scan.filePath(name));
        QElapsedTimer waiting;
        waiting.start();
        while (since_rename.isValid() && waiting.elapsed() < FRAME_TIMEOUT_MS) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            progress.update(index);
        }
        if (since_rename.isValid() || !controller.wait_until_idle(FRAME_TIMEOUT_MS)) {
            progress.print_line(stderr, QStringLiteral("nightloom-cli: frame %1 was not handled in time").arg(frames[index]));
            return EXIT_FAILED;
        }
        progress.update(index + 1);
    }
    controller.stop_session();
    const int stacked = DYNAMIC_DATA.stack_size;
    controller.shutdown();

    QJsonObject stages;
    for (const char* stage : {"pre-process", "stack", "post-process", "save"})
        stages.insert(QLatin1String(stage), round3(stage_ms[QLatin1String(stage)].median()));
    const QJsonObject result{
        {QStringLiteral("frames"), static_cast<int>(frames.size())},
        {QStringLiteral("stacked"), stacked},
        {QStringLiteral("discarded"), static_cast<int>(frames.size()) - stacked},
        {QStringLiteral("detect_ms"),
         QJsonObject{{QStringLiteral("median"), round3(detect_ms.median())}, {QStringLiteral("max"), round3(detect_ms.max())}}},
        {QStringLiteral("full_time_s"), QJsonObject{{QStringLiteral("median"), round3(full_time_s.median())},
                                                     {QStringLiteral("p95"), round3(full_time_s.quantile(0.95))},
                                                     {QStringLiteral("max"), round3(full_time_s.max())}}},
        {QStringLiteral("stage_ms"), stages},
        {QStringLiteral("peak_rss_mb"), static_cast<double>(peak_rss_mb())},
    };
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(bench, USAGE, "Time a real session fed with the frames of a folder", bench);

}  // namespace nightloom::cli
