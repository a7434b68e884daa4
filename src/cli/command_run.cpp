// nightloom-cli run: the live-stacking engine without windows, for observatory computers and tests.

#include "app/program_live_data.h"
#include "cli/command.h"
#include "cli/common/frame_report_json.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/termination.h"
#include "logic/controller.h"
#include "logic/master_checks.h"
#include "network/server.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace nightloom::cli {

namespace {
// Runs a whole stacking session from the terminal. Arguments and settings are checked first, so
// that a setup that cannot work is refused before a session exists; then the controller starts the
// session and the web server, and the Qt event loop takes over. A termination signal runs the
// orderly ending, which stops the session, saves, works out the exit status and quits the loop.
// The checks share one convention: an empty optional means go on, and a value is the exit status
// of a refusal already printed.
constexpr const char* USAGE =
    "run [--resume | --continue PATH]\n"
    "Takes the folders and every other setting from ~/.nightloom.cfg (a commented sample is\n"
    "nightloom.cfg.sample, installed in /usr/share/doc/nightloom/), stacks every frame that\n"
    "arrives in the scan folder, serves the result on the web server and logs to the error output.\n"
    "Each frame that arrives gives one JSON line on the standard output: its \"frame\" name, its\n"
    "\"verdict\" (reference, accepted, rejected by the quality gate, failed, duplicate of a frame\n"
    "already taken, late when the session stopped before its turn, dropped) with the \"reason\", and\n"
    "its figures: \"stars\", \"fwhm\" (pixels; \"fwhm_arcsec\" when the optics are known),\n"
    "\"eccentricity\", sky \"background\" and \"noise\" per channel, \"matches\", \"shift\", \"rotation\",\n"
    "\"transparency\" (on a night added with --continue, against that night's first good frames,\n"
    "whose light against the stack's reference is its \"transparency_baseline\").\n"
    "\n"
    "The stack is saved in the work folder's session folder every autosave_every_frames frames and at\n"
    "a stop. With --resume it goes on from that saved stack, with the choices that made it, as if it\n"
    "had never stopped; a saved stack that is missing, cut short or of another format is refused\n"
    "(status 1).\n"
    "With --continue PATH it adds this night's frames to the stack of another night: PATH is a saved\n"
    "session (a work folder or its session folder) or a linear FITS stack Nightloom wrote. The new\n"
    "frames are aligned on its stars, the camera turned or not; frame count and exposure go on.\n"
    "\n"
    "It refuses to start (status 1, with the setting to mend) when a folder is not set, missing or\n"
    "not writable, a master dark or flat that is switched on cannot be read, or the web server's\n"
    "port is taken.\n"
    "\n"
    "While remote control is on (the remote_control setting), the address a phone opens to command\n"
    "the session, with its pairing code, is in ~/.nightloom-pairing (readable by you only) until\n"
    "the run ends; the code is never logged.\n"
    "\n"
    "On SIGINT, SIGTERM or SIGHUP (a closed terminal or a dropped SSH session) it stops the\n"
    "session, finishes the frame being stacked, writes the final images when save_on_stop is on,\n"
    "stops the web server and exits with status 0, or 1 when a final image could not be written or\n"
    "frames arrived and none of them was stacked.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli run\n"
    "  nightloom-cli run --resume    (after a crash or a power cut)\n"
    "  nightloom-cli run --continue ~/astro/work/M 42    (a second night on M 42)\n"
    "  nohup nightloom-cli run 2>> ~/nightloom-run.log &\n"
    "  HOME=/srv/observatory nightloom-cli run    (the settings of /srv/observatory/.nightloom.cfg)";
constexpr const char* LOGGER_NAME = "nightloom.cli";

// Prints the problem on one line and the remedy on the next, and returns the failure status so
// that callers can refuse and return in one statement.
int refuse(const QString& problem, const QString& fix) {
    std::fprintf(stderr, "nightloom-cli: %s\n%s\n", qPrintable(problem), qPrintable(fix));
    return EXIT_FAILED;
}

// The headless run's QR window: the pairing address in a file only its owner can read, so that
// it reaches neither the log nor the web folder.
class PairingFile {
public:
    // A failure here is only reported: the object still exists and the session goes on without the
    // file.
    PairingFile(const QString& address) : _path(QDir::home().filePath(QStringLiteral(".nightloom-pairing"))) {
        QSaveFile file(_path);
        // QSaveFile writes to a temporary file and puts it in place at commit(), so a half-written
        // address never appears under the final name. The permissions are narrowed before the
        // address is written, so the text is at no moment readable by others. The steps are
        // chained with &&: the first that fails skips the rest, and without a commit the temporary
        // file is discarded.
        if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
            file.write((address + QLatin1Char('\n')).toUtf8()) >= 0 && file.commit())
            return;
        std::fprintf(stderr, "nightloom-cli: the pairing address could not be written to %s: %s\n", qPrintable(_path),
                     qPrintable(file.errorString()));
    }
    // Ties the file to the life of the object, so it goes away on whichever path the owner
    // returns.
    ~PairingFile() { QFile::remove(_path); }
    // A copy would remove the file in its own destructor while the original still needs it.
    PairingFile(const PairingFile&) = delete;
    PairingFile& operator=(const PairingFile&) = delete;

private:
    QString _path;
};

// Completes a remedy with the place to make the change: "Set www_server_port to a free port"
// becomes that text, " in ", the settings file's path and a full stop.
QString in_settings_file(const QString& change) {
    return change + QStringLiteral(" in ") + config::settings_file_path() + QLatin1Char('.');
}

// Shared by the check before the start and by the start of the web server itself, so both give the
// same words.
int refuse_busy_port(int port) {
    return refuse(
        QStringLiteral("Port %1 is already in use.").arg(port),
        in_settings_file(QStringLiteral("Stop the program that uses it, or set www_server_port to a free port")));
}

// The master dark and flat switched on must be images, of one size.
std::optional<int> refuse_unusable_masters() {
    struct Master {
        bool used;
        const char* role;
        QString path;
        const char* path_key;
        const char* switch_key;
    };
    const Master masters[] = {
        {config::get_use_master_dark(), "master dark", config::get_master_dark_file_path(), "master_dark_file_path",
         "use_master_dark"},
        {config::get_use_master_flat(), "master flat", config::get_master_flat_file_path(), "master_flat_file_path",
         "use_master_flat"},
    };
    // Both images are kept until the loop is over, because their sizes can be compared only when
    // both have been read. The index matches the table above: 0 is the dark, 1 the flat.
    ImagePtr read[2];
    for (int index = 0; index < 2; ++index) {
        const Master& master = masters[index];
        // A master that is switched off is not read at all, so a stale path does no harm. Its
        // entry stays null.
        if (!master.used) continue;
        QString problem;
        read[index] = read_master(QLatin1String(master.role), master.path, &problem);
        if (!read[index])
            return refuse(problem, in_settings_file(QStringLiteral("Set %1 to a %2 image, or %3 = 0")
                                                        .arg(QLatin1String(master.path_key), QLatin1String(master.role),
                                                             QLatin1String(master.switch_key))));
    }
    // Null entries skip the comparison: with only one master in use there is nothing to compare it
    // with.
    if (read[0] && read[1])
        if (const auto mismatch = check_same_size(*read[0], *read[1]))
            return refuse(*mismatch, in_settings_file(QStringLiteral("Choose a master dark and a master flat made "
                                                                     "with the same camera and binning")));
    return std::nullopt;
}

std::optional<int> refuse_unwritable_outputs() {
    const struct {
        const char* role;
        QString path;
        const char* key;
    } outputs[] = {{"work folder", config::get_work_folder_path(), "work_folder_path"},
                   {"web folder", config::get_web_folder_path(), "web_folder_path"}};
    for (const auto& output : outputs) {
        // A missing or unset folder is the session start's to report, with its own words.
        if (output.path.isEmpty() || !QFileInfo(output.path).isDir()) continue;
        // Creating a file in a folder takes both write and search permission, hence the two flags.
        // encodeName() turns the path into the bytes the file system uses, as access() needs.
        if (::access(QFile::encodeName(output.path).constData(), W_OK | X_OK) != 0)
            return refuse(
                QStringLiteral("Nightloom cannot write into your %1 : %2").arg(QLatin1String(output.role), output.path),
                in_settings_file(
                    QStringLiteral("Make it writable, or set %1 to another folder").arg(QLatin1String(output.key))));
    }
    return std::nullopt;
}

std::optional<int> refuse_unusable_port() {
    const int port = config::get_www_server_port_number();
    // A null string means the port number is acceptable, so the test is isNull() and not
    // isEmpty().
    if (const QString problem = port_problem(port); !problem.isNull())
        return refuse(problem,
                      in_settings_file(QStringLiteral("Set www_server_port to a free port from 1024 to 65535")));
    // Comes after the number itself has been judged, so only a usable port is probed. The port can
    // still be taken between this test and the server's start, which is why start_www() has its
    // own case for it.
    if (is_port_in_use(get_host_ip(), port)) return refuse_busy_port(port);
    return std::nullopt;
}

// What the preferences dialog would refuse in the settings, found before anything starts.
std::optional<int> refuse_unusable_settings() {
    // The condition tests whether the optional holds a value, not what the value is. The first
    // refusal ends the checks, so the user sees one problem at a time.
    if (auto refusal = refuse_unusable_masters()) return refusal;
    if (auto refusal = refuse_unwritable_outputs()) return refusal;
    return refuse_unusable_port();
}

int run(const QStringList& arguments) {
    QStringList unexpected = arguments;
    // Taken out before --continue is looked at, so "--continue --resume" leaves --continue as the
    // last argument and is refused for lacking a path; "--resume" is not mistaken for one.
    const bool resume = unexpected.removeAll(QStringLiteral("--resume")) > 0;
    QString stack_to_continue;
    if (const qsizetype at = unexpected.indexOf(QStringLiteral("--continue")); at >= 0) {
        if (at + 1 >= unexpected.size())
            return usage_error(USAGE, QStringLiteral("--continue needs the saved stack's path"));
        // The path is taken before the flag, because removing the flag first would shift the
        // path's index. Only the first --continue is handled: a second one stays in the list and
        // is reported below as unexpected. A path with spaces must arrive as one argument.
        stack_to_continue = unexpected.takeAt(at + 1);
        unexpected.removeAt(at);
        if (resume)
            return usage_error(USAGE, QStringLiteral("--resume and --continue each choose the stack: choose one"));
    }
    if (!unexpected.isEmpty())
        return usage_error(USAGE, QStringLiteral("unexpected arguments: ") + unexpected.join(' '));
    // The checks that follow read their values through config, so the settings have to be loaded
    // before them.
    if (!load_settings()) return EXIT_FAILED;
    if (const auto refusal = refuse_unusable_settings()) return *refusal;
    const NightloomLogAdapter logger(LOGGER_NAME);
    DynamicData& live_data = DYNAMIC_DATA;
    // Declared first, so that it outlives the controller that tells it.
    FrameReportPrinter frame_reports(live_data.frame_log(), stdout);
    Controller controller(live_data);
    try {
        if (stack_to_continue.isEmpty())
            controller.start_session(resume);
        else
            controller.continue_saved_stack(stack_to_continue);
    } catch (const SessionError& error) {
        // The controller is shut down before the message is printed, so the refusal is the last
        // thing the user reads.
        controller.shutdown();
        return refuse(error.message, error.details);
    }
    // The frames of a resumed or continued stack were told by the run that stacked them.
    frame_reports.skip_told_before();
    // Added only after the session has started and the earlier frames have been marked as told.
    // Observing sooner could print lines for frames of a previous run.
    controller.add_model_observer(&frame_reports);
    // Collects a refusal from either the switch or the exception, so that both leave through the
    // single shutdown below.
    std::optional<int> refusal;
    try {
        switch (controller.start_www()) {
            case Controller::WebServerStart::reachable: break;
            case Controller::WebServerStart::loopback_only:
                // Not a reason to stop: stacking goes on, and the pages can still be opened on
                // this machine.
                logger.warning(QStringLiteral("The web server is only reachable from this computer (127.0.0.1)"));
                break;
            case Controller::WebServerStart::port_in_use:
                refusal = refuse_busy_port(config::get_www_server_port_number());  // taken since the test above
                break;
        }
    } catch (const NightloomException& error) {
        refusal = refuse(error.message, error.details);
    }
    // By now the session is running, so it must be shut down before returning, unlike the refusals
    // made before the controller existed.
    if (refusal) {
        controller.shutdown();
        return *refusal;
    }
    // Lives until this function returns, so the file exists for as long as the event loop runs and
    // is removed afterwards. It stays empty, and no file is written, while remote control is off.
    std::optional<PairingFile> pairing;
    if (config::get_remote_control())
        pairing.emplace(QStringLiteral("http://%1:%2/?pair=%3")
                            .arg(get_host_ip())
                            .arg(config::get_www_server_port_number())
                            .arg(controller.pairing_token()));
    int status = EXIT_DONE;
    // Captures local variables by reference. That holds because this function stays in exec()
    // below until the callback calls quit(). The order of the steps matters: no new frames, then
    // the frame in progress, then the saves, then the verdict on the run, and the web server last.
    on_termination_signal([&controller, &live_data, &logger, &status] {
        controller.stop_session();
        // Every frame that arrived has its line before anything is saved or the run ends.
        if (!controller.wait_for_frames_in_flight(Controller::FRAMES_IN_FLIGHT_WAIT_MS))
            logger.warning(
                QStringLiteral("The frame being stacked did not finish in time: the final images "
                               "hold the frames stacked before it"));
        // Without a post-processed result, as when no frame was stacked, there is no image to save
        // and the step is skipped.
        if (config::get_save_on_stop() && live_data.post_processor_result()) controller.save_post_process_result(true);
        // Every pending save, the final one included, is written while the web server still
        // runs, so that the browsers hear of the last files too.
        controller.wait_for_pending_saves();
        if (controller.final_save_outcome() == false) {
            logger.error(
                QStringLiteral("A final image could not be saved where the settings say: see the messages above"));
            status = EXIT_FAILED;
        }
        // A session in which nothing arrived is a success, while one in which frames arrived and
        // none was accepted is not. With 12 reports and 0 accepted the status is 1; with no
        // reports at all it stays 0.
        const FrameLog& frames = live_data.frame_log();
        if (!frames.reports().empty() && frames.accepted_count() == 0) {
            logger.error(QStringLiteral("None of the %1 frame(s) that arrived was stacked: see their verdicts")
                             .arg(frames.reports().size()));
            status = EXIT_FAILED;
        }
        controller.stop_www();
        // Ends exec() below, which lets the function go on to the shutdown and return the status
        // set here.
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // Runs after the event loop has ended and while the report printer still exists, since that is
    // what the controller tells about frames.
    controller.shutdown();
    return status;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(run, USAGE, "Run a live-stacking session and the web server until SIGINT, SIGTERM or SIGHUP",
                      run);

}  // namespace nightloom::cli
