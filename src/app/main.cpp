// Nightloom's entry point: command line, application, settings and logging, translations,
// labels, the controller and the main window, then the event loop.

#include "app/demo.h"
#include "app/display_check.h"
#include "app/program_live_data.h"
#include "app/startup.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/memory_tuning.h"
#include "core/messaging.h"
#include "core/termination.h"
#include "core/timer.h"
#include "logic/controller.h"
#include "model/program_names.h"
#include "ui/dialogs/welcome_box.h"
#include "ui/windows/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QThread>

#include <cstdio>
#include <optional>

using namespace nightloom;

namespace {
constexpr const char* LOGGER_NAME = "nightloom.main";

struct CommandLine {
    bool start_session = false;
    bool start_server = false;
    bool demo = false;
};

// Parsed before the application exists, so toolkit options are refused like any other.
CommandLine parse_command_line(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Nightloom: live stacking for astronomy.\n"
                       "Settings: ~/.nightloom.cfg (the preferences window writes it); log: ~/nightloom.log."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit"));
    const QCommandLineOption session({QStringLiteral("s"), QStringLiteral("start_session")},
                                     QStringLiteral("Start session on application startup"));
    const QCommandLineOption server({QStringLiteral("w"), QStringLiteral("start_server")},
                                    QStringLiteral("Start web server on application startup"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Show a session on simulated frames, in temporary folders, "
                                                 "without changing the settings file"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(session);
    parser.addOption(server);
    parser.addOption(demo);
    // Before the application exists the parser cannot know the program's name.
    const QString usage = parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("nightloom")) +
                          QStringLiteral(
                              "\nExamples:\n"
                              "  nightloom            open the window\n"
                              "  nightloom -s -w      start a session and the web server at once\n"
                              "  nightloom --demo     watch a session on simulated frames\n");
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.errorText().isEmpty() ? QStringLiteral("unrecognized arguments: ") +
                                                                   parser.positionalArguments().join(' ')
                                                             : parser.errorText();
        std::fprintf(stderr, "%s\nnightloom: error: %s\n", qPrintable(usage), qPrintable(problem));
        std::exit(2);
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(usage), stdout);
        std::exit(0);
    }
    if (parser.isSet(version)) {
        std::printf("nightloom %s\n", qPrintable(VERSION));
        std::exit(0);
    }
    return {parser.isSet(session), parser.isSet(server), parser.isSet(demo)};
}

void report_start_failure(const QString& what, const QString& message, const QString& details) {
    const NightloomLogAdapter logger(LOGGER_NAME);
    logger.error(QStringLiteral("%1 could not start: %2 : %3").arg(what, message, details));
    std::fprintf(stderr, "nightloom: %s could not start: %s\n%s\n", qPrintable(what), qPrintable(message),
                 qPrintable(details));
}

// A session asked for on the command line; false when it could not start (already reported
// through the message hub by the controller, and here on the error output).
bool start_session(Controller& controller) {
    try {
        controller.start_session();
        return true;
    } catch (const SessionError& error) {
        report_start_failure(QStringLiteral("the session"), error.message, error.details);
        return false;
    }
}

// The web server asked for on the command line; a server that runs on the loopback address
// only has started, with a warning.
bool start_server(Controller& controller) {
    try {
        switch (controller.start_www()) {
            case Controller::WebServerStart::reachable: return true;
            case Controller::WebServerStart::loopback_only:
                NightloomLogAdapter(LOGGER_NAME)
                    .warning(QStringLiteral("The web server is only reachable from this computer (127.0.0.1)"));
                return true;
            case Controller::WebServerStart::port_in_use:
                report_start_failure(
                    QStringLiteral("the web server"),
                    QStringLiteral("Port %1 is already in use.").arg(config::get_www_server_port_number()),
                    QStringLiteral("Change the port number in the preferences."));
                return false;
        }
    } catch (const NightloomException& error) {
        report_start_failure(QStringLiteral("the web server"), error.message, error.details);
    }
    return false;
}
}  // namespace

int main(int argc, char* argv[]) {
    nightloom::keep_freed_memory_for_reuse();
    const CommandLine command_line = parse_command_line(argc, argv);
    Timer startup_timer;
    startup::require_display();
    QApplication app(argc, argv);
    startup::display_found();
    QApplication::setApplicationName(QStringLiteral("nightloom"));
    QThread::currentThread()->setPriority(QThread::TimeCriticalPriority);

    try {
        DYNAMIC_DATA.is_first_run = config::setup();
    } catch (const ConfigParseError& error) {
        std::fprintf(stderr, "nightloom: cannot read settings file %s:\n%s\n", qPrintable(config::settings_file_path()),
                     error.what());
        return 1;
    }
    const NightloomLogAdapter logger(LOGGER_NAME);
    const auto translators = startup::install_translators(startup::choose_language_prefix());
    std::optional<Demo> demo;
    if (command_line.demo || (DYNAMIC_DATA.is_first_run && WelcomeBox().ask() == WelcomeBox::Choice::demo)) {
        try {
            demo.emplace();
        } catch (const NightloomException& error) {
            report_start_failure(QStringLiteral("the demonstration"), error.message, error.details);
            return 1;
        }
    }
    startup::log_sys_info();
    logger.debug(QStringLiteral("Building and showing main window"));
    Controller controller(DYNAMIC_DATA);
    int return_code = 1;
    {
        MainWindow window(controller);
        window.reset_image_view();
        for (const QString& mistake : config::take_setting_mistakes())
            MESSAGE_HUB.dispatch_warning(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Settings file: {}"), {mistake});
        const bool started = (!(command_line.start_session || demo) || start_session(controller)) &&
                             (!command_line.start_server || start_server(controller));
        if (started) {
            if (demo) demo->start_frames();
            startup_timer.stop();
            MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Nightloom version {} started in {} ms."),
                                      {VERSION, startup_timer.elapsed_in_milli_as_str});
            if (config::get_send_stats_active()) startup::call_home();
            // SIGINT and SIGTERM close the window as its close button does, without the
            // confirmation: final save, pending saves written, then the end of the loop.
            on_termination_signal([&window] { window.close_without_confirmation(); });
            return_code = QApplication::exec();
        }
    }
    // The demonstration's folders go after the workers have ended, so no save fails on the way out.
    controller.shutdown();
    // A final image lost (a full disk) must not look like a good night to a script or service.
    if (return_code == 0 && controller.final_save_outcome() == false) {
        logger.error(QStringLiteral("A final image could not be saved: see the error above"));
        return_code = 1;
    }
    logger.info(QStringLiteral("Nightloom terminated with return code = %1").arg(return_code));
    return return_code;
}
