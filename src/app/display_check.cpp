#include "display_check.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace nightloom::startup {

namespace {
QtMessageHandler toolkit_handler = nullptr;

[[noreturn]] void end_without_display(const QString& why) {
    std::fprintf(stderr,
                 "nightloom: no display was found (%s).\n"
                 "The window needs a graphical desktop. To stack on a computer without a screen, use:\n"
                 "  nightloom-cli run\n",
                 qPrintable(why));
    std::fflush(stderr);
    std::_Exit(1);
}

void on_toolkit_message(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The one fatal message while the application is built is the platform that could not
    // start; its advice to reinstall would mislead.
    if (type == QtFatalMsg) {
        const QString display = qEnvironmentVariableIsEmpty("DISPLAY") ? qEnvironmentVariable("WAYLAND_DISPLAY")
                                                                       : qEnvironmentVariable("DISPLAY");
        end_without_display(QStringLiteral("the display %1 could not be opened").arg(display));
    }
    toolkit_handler(type, context, message);
}

// The platforms that draw on a screen: those the toolkit picks when none is asked for.
bool needs_a_screen(const QString& platform) {
    const QString name = platform.section(QLatin1Char(':'), 0, 0);
    return name.isEmpty() || name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
}
}  // namespace

void require_display() {
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (needs_a_screen(platform) && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        end_without_display(QStringLiteral("DISPLAY and WAYLAND_DISPLAY are not set"));
    toolkit_handler = qInstallMessageHandler(on_toolkit_message);
}

void display_found() { qInstallMessageHandler(toolkit_handler); }

}  // namespace nightloom::startup
