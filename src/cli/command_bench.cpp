// nightloom-cli bench: a real session (real threads, temporary scan, work and web folders, no
// web server) fed with the frames of a folder one at a time, each after the previous one was
// fully handled; prints one JSON line of timings.
//
// Without a folder it simulates its frames first, in a child process so that the simulator's
// memory stays out of the figures: by default 24 RGGB FITS frames of 4144x2822 whose sky is a
// photographed nebula under a dense star field (--sky picture, from --picture IMAGE, by default
// the Stellarium data package's NGC 7000), or the plain star field (--sky stars).

#include "app/program_live_data.h"
#include "cli/command.h"
#include "cli/common/process_memory.h"
#include "cli/common/progress.h"
#include "cli/common/soak.h"
#include "cli/common/stacking_choice.h"
#include "cli/simulator/session.h"
#include "core/config.h"
#include "core/log.h"
#include "core/messaging.h"
#include "logic/controller.h"
#include "model/statistics.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace nightloom::cli {

namespace {
// NIGHTLOOM_CLI_MODE_HELP is joined in by literal concatenation, so it has to be a string literal
// that ends with its own line break: the next piece starts directly with the --no-align line.
constexpr const char* USAGE =
    "bench [FRAMES_DIR] [--profile visual|photo] [--mode mean|clip|sum] [--no-align] [--no-solve] [--frames N] "
    "[--sky picture|stars] [--picture IMAGE] [--size WxH] [--save-format jpg|png|tiff] [--soak N] [--interval S]\n"
    "  FRAMES_DIR              folder whose frames are fed in name order, each once the last is done;\n"
    "                          without it, 24 simulated 4144x2822 RGGB frames are made first\n"
    "  --profile visual|photo  running profile (default visual)\n" NIGHTLOOM_CLI_MODE_HELP
    "  --no-align              stack without aligning\n"
    "  --no-solve              no plate solve of the field: the chain's own figures\n"
    "  --frames N              feed only the first N frames (default 0: all)\n"
    "  --sky picture|stars     simulated sky: a photographed nebula under a star field, or the star field alone (default picture)\n"
    "  --picture IMAGE         the nebula picture (default: the Stellarium data package's NGC 7000)\n"
    "  --size WxH              simulated frame size (default 4144x2822)\n"
    "  --save-format FORMAT    format of the saved images: jpg, png or tiff (default jpg)\n"
    "  --soak N                endurance run: N frames arrive one every --interval seconds whether or not\n"
    "                          the chain keeps up, each a frame of its own, in turn from FRAMES_DIR (which\n"
    "                          needs N of them) or N simulated frames whose field swings and comes back\n"
    "  --interval S            seconds between two arrivals of --soak (default 1)\n"
    "\n"
    "Runs with private settings (a new user's: the field is plate-solved when index files are\n"
    "installed) and folders and prints one JSON line: frames stacked and discarded, detection\n"
    "and full processing times, median time of each stage, processor time per frame, peak\n"
    "memory, memory after each frame and whether the field was solved. With --soak: frames\n"
    "arrived, stacked and discarded, the times of the first and last 100 frames, the deepest\n"
    "backlog and memory over time.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli bench --frames 8 --size 1920x1080\n"
    "  nightloom-cli bench ~/captures/m42 --profile photo\n"
    "  nightloom-cli bench --soak 200 --interval 1 --sky stars";
// Bounds two waits of each frame separately, first for its detection and then for the chain to
// fall idle, so one frame may take up to 240 s before the run is given up.
constexpr int FRAME_TIMEOUT_MS = 120000;
// Used when neither --soak nor --frames gives a number.
constexpr int SIMULATED_FRAMES = 24;
// The endurance run's field swings about its first position with this period, as a mount's
// periodic error swings it, so that a night of frames still aligns on the first one.
constexpr const char* SOAK_WANDER_PERIOD_FRAMES = "300";
// Half an hour for the whole set of frames, not for each one.
constexpr int SIMULATION_TIMEOUT_MS = 30 * 60 * 1000;
// A constant seed, so that runs with equal options ask the simulator for the same frames and their
// timings can be compared.
constexpr const char* SIMULATION_SEED = "20261215";

struct Samples {
    std::vector<double> values;
    double median() const { return quantile(0.5); }
    // Works on a copy, so values keeps the order in which the samples were added.
    double quantile(double q) const {
        std::vector<double> scratch = values;
        return quantile_of(scratch, q);
    }
    // Without the test an empty list would dereference the end iterator; no samples give 0.
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Keeps three decimals for the JSON line: 1.23456 becomes 1234.56, then 1235, then 1.235.
double round3(double value) { return std::round(value * 1000.0) / 1000.0; }

// The order is by name as text, so frame_10 comes before frame_2 unless numbers are padded with
// zeros. Dot files are passed over before the limit is tested and don't count towards it. A limit
// of 0 takes the whole folder, and a missing or empty folder gives an empty list, which the caller
// reports.
QStringList frame_files(const QString& folder, int limit) {
    QStringList files;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (entry.fileName().startsWith(QLatin1Char('.'))) continue;
        files << entry.absoluteFilePath();
        if (limit > 0 && files.size() >= limit) break;
    }
    return files;
}

// Processor time the whole process has used so far (every thread, user and system), in seconds:
// unlike the wall-clock figures, it hardly changes when other programs load the machine.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // RUSAGE_SELF leaves out child processes, so the simulator's work is not in here. Seconds and
    // microseconds are added apart: 2 s 300000 us of user time and 0 s 500000 us of system time
    // give 2 + 0.8 = 2.8.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Writes the benchmark's own frames into folder with `nightloom-cli simulate`; gives the problem, if any.
std::optional<QString> simulate_frames(const QString& folder, int count, const QStringList& sky_arguments) {
    QProcess simulator;
    simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child's own standard output is dropped because this process's must hold nothing but the
    // JSON line; its error output is passed on, so its messages still reach the user.
    simulator.setStandardOutputFile(QProcess::nullDevice());
    // Starts this same executable again with another subcommand, so the frames come from the
    // simulator of the same build.
    simulator.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("simulate"), folder, QStringLiteral("--count"), QString::number(count),
                                QStringLiteral("--format"), QStringLiteral("fits-rggb"), QStringLiteral("--seed"),
                                QLatin1String(SIMULATION_SEED)} +
                        sky_arguments);
    // Also false when the child could not be started at all, and errorString tells the two cases
    // apart. After kill, the second wait lets the process end before the QProcess is destroyed.
    if (!simulator.waitForFinished(SIMULATION_TIMEOUT_MS)) {
        simulator.kill();
        simulator.waitForFinished();
        return QStringLiteral("the simulator did not finish: %1").arg(simulator.errorString());
    }
    // Both tests are needed: after a crash the exit code means nothing, and a normal exit may
    // still carry a failure status.
    if (simulator.exitStatus() != QProcess::NormalExit || simulator.exitCode() != 0)
        return QStringLiteral("the simulator failed (status %1)").arg(simulator.exitCode());
    return std::nullopt;
}

// Checks the options, finds or simulates the frames, sets up a private home and folders, and
// starts a session on them. From there --soak hands the feeding to run_soak, while the ordinary
// run feeds one frame, waits until it is detected and the chain is idle, and samples time and
// memory before the next. The timings come from two sources: clocks kept here and the text of the
// messages that the session sends out.
int bench(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption profile_option(QStringLiteral("profile"), QString(), QStringLiteral("profile"),
                                            QStringLiteral("visual"));
    const QCommandLineOption mode_option(QStringLiteral("mode"), QString(), QStringLiteral("mode"));
    const QCommandLineOption no_align_option(QStringLiteral("no-align"));
    const QCommandLineOption no_solve_option(QStringLiteral("no-solve"));
    const QCommandLineOption frames_option(QStringLiteral("frames"), QString(), QStringLiteral("count"),
                                           QStringLiteral("0"));
    const QCommandLineOption sky_option(QStringLiteral("sky"), QString(), QStringLiteral("sky"),
                                        QStringLiteral("picture"));
    const QCommandLineOption picture_option(QStringLiteral("picture"), QString(), QStringLiteral("image"),
                                            QLatin1String(simulator::DEFAULT_SKY_PICTURE));
    const QCommandLineOption size_option(QStringLiteral("size"), QString(), QStringLiteral("WxH"));
    const QCommandLineOption save_format_option(QStringLiteral("save-format"), QString(), QStringLiteral("format"),
                                                QStringLiteral("jpg"));
    parser.addOptions({profile_option, mode_option, no_align_option, no_solve_option, frames_option, sky_option,
                       picture_option, size_option, save_format_option});
    // Endurance run.
    const QCommandLineOption soak_option(QStringLiteral("soak"), QString(), QStringLiteral("N"));
    const QCommandLineOption interval_option(QStringLiteral("interval"), QString(), QStringLiteral("S"),
                                             QStringLiteral("1"));
    parser.addOptions({soak_option, interval_option});
    if (!parser.parse(QStringList{QStringLiteral("bench")} + arguments)) return usage_error(USAGE, parser.errorText());
    const QString profile = parser.value(profile_option);
    const QString mode = parser.value(mode_option);
    bool count_ok = false;
    const int frame_limit = parser.value(frames_option).toInt(&count_ok);
    if (parser.positionalArguments().size() > 1) return usage_error(USAGE, QStringLiteral("at most one FRAMES_DIR"));
    const bool simulated = parser.positionalArguments().isEmpty();
    const QString sky = parser.value(sky_option);
    if (sky != QLatin1String("picture") && sky != QLatin1String("stars"))
        return usage_error(USAGE, QStringLiteral("--sky is picture or stars"));
    // Asks isSet and not the values, because --sky and --picture have defaults and so always hold
    // something.
    if (!simulated && (parser.isSet(sky_option) || parser.isSet(picture_option) || parser.isSet(size_option)))
        return usage_error(USAGE,
                           QStringLiteral("--sky, --picture and --size describe simulated frames, not a FRAMES_DIR"));
    if (profile != QLatin1String("visual") && profile != QLatin1String("photo"))
        return usage_error(USAGE, QStringLiteral("--profile is visual or photo"));
    if (parser.isSet(mode_option) && !is_stacking_choice_name(mode))
        return usage_error(USAGE, QStringLiteral("--mode is mean, clip or sum"));
    if (!count_ok || frame_limit < 0) return usage_error(USAGE, QStringLiteral("--frames takes a whole number"));
    const std::optional<QString> save_format = config::normalized_image_save_format(parser.value(save_format_option));
    if (!save_format) return usage_error(USAGE, QStringLiteral("--save-format is jpg, png or tiff"));
    SoakSettings soak;
    // Either option leads in here, so --interval alone is refused: the missing --soak value is
    // empty text, which toInt rejects. Past this block, arrivals above 0 is what marks an
    // endurance run.
    if (parser.isSet(soak_option) || parser.isSet(interval_option)) {
        bool soak_ok = false, interval_ok = false;
        soak.arrivals = parser.value(soak_option).toInt(&soak_ok);
        soak.interval_s = parser.value(interval_option).toDouble(&interval_ok);
        if (!soak_ok || soak.arrivals < 1)
            return usage_error(USAGE, QStringLiteral("--soak takes a number of frames from 1"));
        // The negated range refuses NaN as well; 0 is allowed and means no pause between arrivals.
        if (!interval_ok || !(soak.interval_s >= 0 && soak.interval_s <= 3600))
            return usage_error(USAGE, QStringLiteral("--interval takes a number of seconds from 0 to 3600"));
    }

    // Lives until the function returns, since the frames are read from it throughout the run; its
    // destructor then deletes them.
    QTemporaryDir simulated_frames;
    QString frames_folder = simulated ? simulated_frames.path() : parser.positionalArguments().front();
    if (simulated) {
        if (!simulated_frames.isValid()) {
            std::fprintf(stderr, "nightloom-cli: cannot create a folder for the simulated frames\n");
            return EXIT_FAILED;
        }
        QStringList sky_arguments;
        if (sky == QLatin1String("picture")) {
            sky_arguments << QStringLiteral("--picture") << parser.value(picture_option);
            // Tested before the child is started so that the user learns how to get a picture, and
            // not just that the simulator failed.
            if (!QFileInfo::exists(parser.value(picture_option))) {
                std::fprintf(stderr,
                             "nightloom-cli: no sky picture %s (apt-get install stellarium-data, or name one "
                             "with --picture, or bench the plain star field with --sky stars)\n",
                             qPrintable(parser.value(picture_option)));
                return EXIT_FAILED;
            }
        }
        if (parser.isSet(size_option)) sky_arguments << QStringLiteral("--size") << parser.value(size_option);
        if (soak.arrivals > 0) sky_arguments << QStringLiteral("--wander") << QLatin1String(SOAK_WANDER_PERIOD_FRAMES);
        // The first number given wins: --soak 200 makes 200 frames, --frames 8 without --soak
        // makes 8, and neither makes 24.
        const int count = soak.arrivals > 0 ? soak.arrivals : frame_limit > 0 ? frame_limit : SIMULATED_FRAMES;
        if (const auto problem = simulate_frames(frames_folder, count, sky_arguments)) {
            std::fprintf(stderr, "nightloom-cli: cannot simulate the frames: %s\n", qPrintable(*problem));
            return EXIT_FAILED;
        }
    }
    const QStringList frames = frame_files(frames_folder, frame_limit);
    if (frames.isEmpty()) {
        std::fprintf(stderr, "nightloom-cli: no frame files in %s\n", qPrintable(frames_folder));
        return EXIT_FAILED;
    }
    if (const auto problem = soak_pool_problem(frames, soak.arrivals)) {
        std::fprintf(stderr, "nightloom-cli: %s in %s\n", qPrintable(*problem), qPrintable(frames_folder));
        return EXIT_FAILED;
    }

    // A private home keeps the user's settings and log untouched.
    QTemporaryDir home;
    // Holds the three session folders and the frames staged beside them. Being declared before the
    // controller, it is destroyed after it, so the folders still exist while the controller goes
    // down.
    QTemporaryDir folders;
    if (!home.isValid() || !folders.isValid()) {
        std::fprintf(stderr, "nightloom-cli: cannot create temporary folders\n");
        return EXIT_FAILED;
    }
    // Changes the environment of the whole process, so its place matters: after the simulator has
    // run, which thus still saw the user's home, and before load_settings looks for the settings.
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char* name : {"scan", "work", "web"}) QDir(folders.path()).mkpath(QLatin1String(name));
    if (!load_settings()) return 1;
    set_log_level(spdlog::level::warn);
    // These setters follow load_settings so that the run's own values replace those just loaded.
    config::set_scan_folder_path(folders.filePath(QStringLiteral("scan")));
    config::set_work_folder_path(folders.filePath(QStringLiteral("work")));
    config::set_web_folder_path(folders.filePath(QStringLiteral("web")));
    config::set_image_save_format(*save_format);
    if (parser.isSet(no_solve_option)) config::set_plate_solving(false);
    config::set_profile(profile == QLatin1String("photo") ? Controller::PHOTO_PROFILE : Controller::VISUAL_PROFILE);

    // The workers' own end messages and the controller's full processing time of each frame.
    std::map<QString, Samples> stage_ms;
    Samples full_time_s;
    // Takes the stage name and its time out of a line: "End stack on a.fits in 412.5 ms" adds
    // 412.5 to the samples of "stack". The start is not anchored, so text may come before "End",
    // and the greedy middle part lets a path contain " in " itself. A change in the wording of
    // these messages would leave the figures without samples.
    const QRegularExpression end_line(QStringLiteral(R"(End (\S+) on .* in ([0-9.]+) ms$)"));
    const QRegularExpression full_time_line(QStringLiteral(R"(\* Full processing time for '.*' : ([0-9.]+) s$)"));
    QObject main_thread_receiver;  // workers dispatch from their threads: collect in this one
    // The receiver belongs to this thread, so lines sent from workers are queued and handled only
    // while this thread processes events; the containers therefore need no lock. It is declared
    // after the containers and expressions that the lambda refers to, hence destroyed before them,
    // which ends the connection in time.
    QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, &main_thread_receiver, [&](const QString& line) {
        if (const auto end = end_line.match(line); end.hasMatch())
            stage_ms[end.captured(1)].values.push_back(end.captured(2).toDouble());
        else if (const auto full = full_time_line.match(line); full.hasMatch())
            full_time_s.values.push_back(full.captured(1).toDouble());
    });

    DynamicData& live_data = DYNAMIC_DATA;
    Controller controller(live_data);
    // The result is dereferenced without a test because a given --mode was checked above. Without
    // one, mode is empty and the profile passed along is there to decide.
    const StackingChoice choice =
        *stacking_choice(mode, *Controller::profiles().at(profile == QLatin1String("photo") ? Controller::PHOTO_PROFILE
                                                                                            : Controller::VISUAL_PROFILE));
    // Set before the session starts, so that the first frame is already stacked under these
    // choices.
    controller.set_stacking_mode(choice.mode);
    controller.set_sigma_clipping(choice.sigma_clipping);
    controller.set_align_before_stack(!parser.isSet(no_align_option));
    try {
        controller.start_session();
    } catch (const SessionError& error) {
        std::fprintf(stderr, "nightloom-cli: %s\n%s\n", qPrintable(error.message), qPrintable(error.details));
        return EXIT_FAILED;
    }

    if (soak.arrivals > 0) {
        soak.pool = frames;
        soak.staging_folder = folders.path();
        soak.scan_folder = folders.filePath(QStringLiteral("scan"));
        // Does all the feeding and measuring of an endurance run; its figures are printed only
        // after the session has been stopped and shut down.
        const QJsonObject figures = run_soak(controller, soak);
        controller.stop_session();
        controller.shutdown();
        std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
        return 0;
    }

    // Detection time: from the rename into the scan folder to the path reaching the queue.
    Samples detect_ms;
    // Serves as a clock and as a flag: valid from just before the rename until the frame is seen
    // in the queue, which is what the waiting loop below tests.
    QElapsedTimer since_rename;
    QObject::connect(&live_data.pre_process_queue, &SignalingQueue::size_changed_signal, [&](int size) {
        // A signal with size 0 means the queue was emptied, and an invalid clock means this frame
        // was already noted, so one arrival gives at most one sample.
        if (size > 0 && since_rename.isValid()) {
            detect_ms.values.push_back(since_rename.nsecsElapsed() / 1e6);
            since_rename.invalidate();
        }
    });
    const QDir scan(folders.filePath(QStringLiteral("scan")));
    Progress progress("bench", "frames", static_cast<int>(frames.size()));
    QJsonArray rss_mb_after_frame;
    Samples cpu_s;
    for (int index = 0; index < frames.size(); ++index) {
        // Index 7 of a FITS folder gives frame_00007.fits. Numbering keeps two arrivals from
        // sharing a name, and the suffix is kept so that the file type still shows.
        const QString name =
            QStringLiteral("frame_%1.%2").arg(index, 5, 10, QLatin1Char('0')).arg(QFileInfo(frames[index]).suffix());
        // Staged beside the scan folder, on the same file system: the rename is the frame's arrival.
        const QString staging = QDir(folders.path()).filePath(name);
        // A copy, because the rename would otherwise take the file out of the user's folder. It is
        // made before the clocks are read, so its cost is not in the figures.
        if (!QFile::copy(frames[index], staging)) {
            progress.print_line(stderr, QStringLiteral("nightloom-cli: cannot copy ") + frames[index]);
            return EXIT_FAILED;
        }
        const double cpu_before = cpu_seconds();
        // Has to come before the rename: a frame noticed while the clock was still invalid would
        // be ignored, and the loop would run into its timeout.
        since_rename.start();
        QFile::rename(staging, scan.filePath(name));
        QElapsedTimer waiting;
        waiting.start();
        while (since_rename.isValid() && waiting.elapsed() < FRAME_TIMEOUT_MS) {
            // Keeps this thread's events flowing, since the messages queued for the collector
            // above are delivered only here and in other calls that process events.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            progress.update(index);
        }
        // Detection has to be awaited first, as the chain could be found idle simply because the
        // frame had not been noticed yet. When detection has timed out, the second wait is
        // skipped.
        if (since_rename.isValid() || !controller.wait_until_idle(FRAME_TIMEOUT_MS)) {
            progress.print_line(stderr,
                                QStringLiteral("nightloom-cli: frame %1 was not handled in time").arg(frames[index]));
            return EXIT_FAILED;
        }
        progress.update(index + 1);
        // Covers the whole process from just before the rename until the chain is idle, which
        // includes this thread's waiting loop.
        cpu_s.values.push_back(cpu_seconds() - cpu_before);
        rss_mb_after_frame.append(static_cast<double>(current_rss_mb()));
    }
    controller.stop_session();
    // The stack size and the solved field are copied out before shutdown, so the output below no
    // longer asks the controller for anything.
    const int stacked = live_data.stack_size();
    const bool field_solved = controller.field().has_value();
    controller.shutdown();

    QJsonObject stages;
    // The names must equal the words captured from the "End" messages. A stage that sent none
    // still gets its key, because operator[] creates an empty entry for it.
    for (const char* stage : {"pre-process", "stack", "post-process", "save"})
        stages.insert(QLatin1String(stage), round3(stage_ms[QLatin1String(stage)].median()));
    // Discarded is the difference between the two counts, whatever the reason: 24 frames fed and
    // 22 stacked give 2.
    const QJsonObject result{
        {QStringLiteral("frames"), static_cast<int>(frames.size())},
        {QStringLiteral("stacked"), stacked},
        {QStringLiteral("discarded"), static_cast<int>(frames.size()) - stacked},
        {QStringLiteral("detect_ms"), QJsonObject{{QStringLiteral("median"), round3(detect_ms.median())},
                                                  {QStringLiteral("max"), round3(detect_ms.max())}}},
        {QStringLiteral("full_time_s"), QJsonObject{{QStringLiteral("median"), round3(full_time_s.median())},
                                                    {QStringLiteral("p95"), round3(full_time_s.quantile(0.95))},
                                                    {QStringLiteral("max"), round3(full_time_s.max())}}},
        {QStringLiteral("stage_ms"), stages},
        {QStringLiteral("cpu_s_per_frame"),
         QJsonObject{{QStringLiteral("median"), round3(cpu_s.median())}, {QStringLiteral("max"), round3(cpu_s.max())}}},
        {QStringLiteral("peak_rss_mb"), static_cast<double>(peak_rss_mb())},
        {QStringLiteral("rss_mb_after_frame"), rss_mb_after_frame},
        {QStringLiteral("field_solved"), field_solved},
    };
    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    return 0;
}
}  // namespace

// The function sits in an unnamed namespace, so the pointer stored by this registration is how
// code elsewhere gets to call it.
NIGHTLOOM_CLI_COMMAND(bench, USAGE, "Time a real session fed with the frames of a folder", bench);

}  // namespace nightloom::cli
