// Nightloom's entry point: command line, application, settings and logging, translations,
// labels, then the event loop.

#include "app/startup.h"
#include "core/code_utilities.h"
#include "core/config.h"
#include "core/memory_tuning.h"
#include "core/log.h"
#include "core/messaging.h"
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
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString problem = parser.errorText().isEmpty()
                                    ? QStringLiteral("unrecognized arguments: ") + parser.positionalArguments().join(' ')
                                    : parser.errorText();
        std::fprintf(stderr, "%s\nnightloom: error: %s\n", qPrintable(parser.helpText()), qPrintable(problem));
        std::exit(2);
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::exit(0);
    }
    return {parser.isSet(session), parser.isSet(server)};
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
    // The controller and the main window join here as they land; until then the flags are noted only.
    if (command_line.start_session) logger.info(QStringLiteral("Session start requested on the command line"));
    if (command_line.start_server) logger.info(QStringLiteral("Web server start requested on the command line"));
    startup_timer.stop();
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Nightloom version {} started in {} ms."),
                              {VERSION, startup_timer.elapsed_in_milli_as_str});
    if (config::get_send_stats_active()) startup::call_home();

    const int return_code = 0;
    logger.info(QStringLiteral("Nightloom terminated with return code = %1").arg(return_code));
    return return_code;
}
