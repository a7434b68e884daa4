// nightloom-cli run: the live-stacking engine without windows, for observatory computers and tests.

#include "cli/command.h"
#include "core/termination.h"
#include "core/config.h"
#include "core/log.h"
#include "logic/controller.h"
#include "model/data.h"

#include <QCoreApplication>

#include <cstdio>

namespace nightloom::cli {

namespace {
// Runs a stacking session and its web server on the Qt event loop until a termination signal
// comes. A session that cannot start ends the command, while a web server that cannot start is
// logged and the session goes on without it. The signal handler does the whole orderly stop, then
// quits the event loop, and run shuts the controller down and returns the status the handler left.
constexpr const char* USAGE =
    "run\n"
    "Takes the folders and every other setting from ~/.nightloom.cfg, logs to ~/nightloom.log and\n"
    "the error output, and on SIGINT or SIGTERM stops the session, writes the final save when\n"
    "save_on_stop is on, and stops the web server.";
constexpr const char* LOGGER_NAME = "nightloom.cli";

int run(const QStringList& arguments) {
    if (!arguments.isEmpty()) return usage_error(USAGE, QStringLiteral("unexpected arguments: ") + arguments.join(' '));
    if (!load_settings()) return 1;
    I18n::setup();
    const NightloomLogAdapter logger(LOGGER_NAME);
    Controller controller;
    try {
        // The session comes first because it decides whether there is anything to run; on failure
        // the controller is still shut down before leaving.
        controller.start_session();
    } catch (const SessionError& error) {
        std::fprintf(stderr, "nightloom-cli: %s\n%s\n", qPrintable(error.message), qPrintable(error.details));
        controller.shutdown();
        return EXIT_FAILED;
    }
    try {
        controller.start_www();
    } catch (const PortInUseError&) {
        logger.error(QStringLiteral("Web server port %1 is already in use: the web server is not started")
                         .arg(config::get_www_server_port_number()));
    } catch (const WebServerOnLoopback&) {
        logger.warning(QStringLiteral("The web server is only reachable from this computer (127.0.0.1)"));
    } catch (const NightloomException& error) {
        logger.error(QStringLiteral("Web server could not start: %1 : %2").arg(error.message, error.details));
    }
    // Set by the handler and read after exec returns. The handler holds references to this and
    // other locals, which stay alive because exec blocks in this same function.
    int status = 0;
    on_termination_signal([&controller, &logger, &status] {
        controller.stop_session();
        // The session may be stopped before any result exists, hence the check beside the
        // save_on_stop setting.
        if (config::get_save_on_stop() && DYNAMIC_DATA.post_processor_result) controller.save_post_process_result(true);
        // Every pending save, the final one included, is written while the web server still
        // runs, so that the browsers hear of the last files too.
        controller.wait_for_pending_saves();
        if (controller.final_save_outcome() == false) {
            logger.error(QStringLiteral("The final image could not be saved"));
            status = 1;
        }
        controller.stop_www();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    controller.shutdown();
    return status;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(run, USAGE, "Run a live-stacking session and the web server until SIGINT or SIGTERM", run);

}  // namespace nightloom::cli
