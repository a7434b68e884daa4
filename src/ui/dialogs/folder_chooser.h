#pragma once
// The folder chooser of the preferences. Qt's own widget dialog enters the folder under the
// cursor on Enter, so a user who picked a folder and pressed Enter landed inside it with the
// dialog still open: here Enter chooses it, and a double click still opens it.

#include <QString>

class QWidget;

namespace nightloom {

// The chosen folder, or an empty string when the user cancelled.
QString choose_folder(QWidget* parent, const QString& title, const QString& start_folder);

}  // namespace nightloom
