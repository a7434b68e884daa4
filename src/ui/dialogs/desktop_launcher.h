#pragma once
// A menu entry that starts Nightloom, with its logo, among the graphics applications of a
// Linux desktop: an icon file and a desktop entry in the user's personal data folders.

#include <QString>

class QWidget;

namespace nightloom::desktop_launcher {

struct LauncherPaths {
    QString icons_folder;
    QString applications_folder;
    QString icon_file;
    QString launcher_file;
};

// Below the user's home folder: ~/.local/share/icons/nightloom.png and
// ~/.local/share/applications/nightloom.desktop.
LauncherPaths launcher_paths();

// True where the command is offered: the operating system is Linux.
bool is_supported();

// The desktop entry for that executable and icon. A path with blanks or other characters
// the entry format reserves is quoted and escaped so that it still names one program.
// Throws std::invalid_argument for a path that no entry can carry (empty, line breaks).
QString launcher_entry_text(const QString& executable_path, const QString& icon_path);

// The program file this process runs from: what the launcher starts.
QString running_executable();

// The whole command: asks the user (parented to parent) whether to add the entry that starts
// executable, and only then writes the icon and the launcher and tells the user. Failures end
// in a critical message box.
void create_launcher(QWidget* parent, const QString& executable = running_executable());

}  // namespace nightloom::desktop_launcher
