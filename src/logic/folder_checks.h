#pragma once
// The folder tests of a session start.

#include <QString>

namespace nightloom {

// Paths compared component by component as written: repeated and trailing separators and "."
// components do not count; symbolic links and ".." are not resolved; case matters.
bool is_same_or_below(const QString& path, const QString& ancestor);

// The program can create files in the folder at path (which exists).
bool is_writable_folder(const QString& path);
// "Nightloom cannot write into your {role} :\n{path}", translated.
QString unwritable_folder_text(const QString& role, const QString& path);

// Tests the scan, work and web folders in that order; the first failure throws a
// FolderSetupError ("Missing {}", "Read-only {}" or "Misplaced {}" with its explanation). A
// scan folder inside the work folder is allowed.
void check_session_folders(const QString& scan_folder, const QString& work_folder, const QString& web_folder);

}  // namespace nightloom
