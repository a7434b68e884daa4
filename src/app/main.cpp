// Nightloom's entry point: command line, application, settings and logging, translations,
// labels, then the event loop.

#include "app/startup.h"
#include "core/code_utilities.h"
#include "core/config.h"
#include "core/memory_tuning.h"
#include "core/log.h"
#include "core/messaging.h"
#include "core/termination.h"
#include "logic/controller.h"
#include "model/data.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QThread>

#include <cstdio>

using namespace nightloom;

namespace {
constexpr const char* LOGGER_NAME = "nightloom.main";

struct CommandLine {
    bool start_session = false;
    bool start_server = false;
};

// Parsed before the application exists, so toolkit options are refused like any other.
CommandLine parse_command_line(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Nightloom: live stacking for astronomy"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help"));
    const QCommandLineOption session({QStringLiteral("s"), QStringLiteral("start_session")},
                                     QStringLiteral("Start session on application startup"));
    const QCommandLineOption server({QStringLiteral("w"), QStringLiteral("start_server")},
                                    QStringLiteral("Start web server on application startup"));
    parser.addOption(help);
    parser.addOption(session);
    parser.addOption(server);
    // Before the application exists the parser cannot know the program's name.
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("nightloom"));
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.errorText().isEmpty()
                                    ? QStringLiteral("unrecognized arguments: ") + parser.positionalArguments().join(' ')
                                    : parser.errorText();
        std::fprintf(stderr, "%s\nnightloom: error: %s\n", qPrintable(usage), qPrintable(problem));
        std::exit(2);
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(usage), stdout);
        std::exit(0);
    }
    return {parser.isSet(session), parser.isSet(server)};
}
// A failed start has been reported through the message hub; the program carries on.
void start_session(Controller& controller) {
    try {
        controller.start_session();
    } catch (const SessionError&) {
    }
}

void start_server(Controller& controller) {
    const NightloomLogAdapter logger(LOGGER_NAME);
    try {
        controller.start_www();
    } catch (const PortInUseError&) {
        logger.error(QStringLiteral("Web server port %1 is already in use").arg(config::get_www_server_port_number()));
    } catch (const WebServerOnLoopback&) {
        logger.warning(QStringLiteral("The web server is only reachable from this computer (127.0.0.1)"));
    } catch (const NightloomException& error) {
        logger.error(error.message + QStringLiteral(" : ") + error.details);
    }
}
}  // namespace

int main(int argc, char* argv[]) {
    nightloom::keep_freed_memory_for_reuse();
    const CommandLine command_line = parse_command_line(argc, argv);
    Timer startup_timer;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nightloom"));
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);

    try {
        DYNAMIC_DATA.is_first_run = config::setup();
    } catch (const ConfigParseError& error) {
        std::fprintf(stderr, "nightloom: cannot read settings file %s:\n%s\n",
                     qPrintable(config::settings_file_path()), error.what());
        return 1;
    }
    const NightloomLogAdapter logger(LOGGER_NAME);
    startup::log_sys_info();
    const auto translators = startup::install_translators(startup::choose_language_prefix());
    I18n::setup();
    logger.debug(QStringLiteral("Building and showing main window"));
    Controller controller;
    if (command_line.start_session) start_session(controller);
    if (command_line.start_server) start_server(controller);
    startup_timer.stop();
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Nightloom version {} started in {} ms."),
                              {VERSION, startup_timer.elapsed_in_milli_as_str});
    if (config::get_send_stats_active()) startup::call_home();

    // Until the main window exists, the program keeps running only for a session or a web
    // server asked for on the command line, until SIGINT or SIGTERM.
    int return_code = 0;
    if (DYNAMIC_DATA.session.is_running() || DYNAMIC_DATA.web_server_is_running) {
        on_termination_signal([] { QCoreApplication::quit(); });
        return_code = QApplication::exec();
    }
    controller.shutdown();
    logger.info(QStringLiteral("Nightloom terminated with return code = %1").arg(return_code));
    return return_code;
}
