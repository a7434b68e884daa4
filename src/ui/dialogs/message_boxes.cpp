/*
 * Shows modal message boxes and holds the caller until the user has answered. warning_box and
 * error_box only add a prefix to the title and pass on to message_box, while question uses Qt's
 * own static helper and reduces the answer to a bool.
 */
#include "message_boxes.h"

#include "dialogs_logger.h"

#include "core/trace.h"

#include <QApplication>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;
}

// default_yes only chooses the button that Enter presses; it does not change what closing the box
// means.
bool question(const QString& title, const QString& message, bool default_yes) {
    NL_TRACE(title, message, default_yes);
    const auto answer =
        QMessageBox::question(QApplication::activeWindow(), title, message, QMessageBox::Yes | QMessageBox::No,
                              default_yes ? QMessageBox::Yes : QMessageBox::No);
    return _trace.result(answer == QMessageBox::Yes);
}

void message_box(const QString& title, const QString& message, QMessageBox::Icon icon) {
    NL_TRACE(title, message, static_cast<int>(icon));
    QMessageBox box;
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(message);
    box.exec();
}

void warning_box(const QString& title, const QString& message) {
    NL_TRACE(title, message);
    message_box(QStringLiteral("Warning : ") + title, message, QMessageBox::Warning);
}

void error_box(const QString& title, const QString& message) {
    NL_TRACE(title, message);
    message_box(QStringLiteral("Error : ") + title, message, QMessageBox::Critical);
}

}  // namespace nightloom
