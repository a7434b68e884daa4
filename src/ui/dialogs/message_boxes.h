#pragma once
// Modal message boxes shared by every window. Callers pass titles and texts already
// translated; the "Warning : " and "Error : " prefixes are not.

#include <QMessageBox>
#include <QString>

namespace nightloom {

// Yes/No question parented to the active window; true only when the user chose Yes
// (closing the box counts as No).
bool question(const QString& title, const QString& message, bool default_yes = true);

void warning_box(const QString& title, const QString& message);
void error_box(const QString& title, const QString& message);
void message_box(const QString& title, const QString& message, QMessageBox::Icon icon = QMessageBox::Information);

}  // namespace nightloom
