/*
 * Refuses a session whose folders could not serve it, by throwing an error that carries the
 * folder's role, a short title and an explanation to show. Each folder passes through small checks
 * that return silently when all is well, so the first throw ends the whole test. Placement is
 * judged on the written paths alone, split into components, while existence and write access are
 * asked of the file system.
 */
#include "folder_checks.h"

#include "core/config.h"
#include "core/messaging.h"
#include "model/labels.h"
#include "session_errors.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace nightloom {

namespace {

// Splits a path into the parts that is_same_or_below compares: "/data//scan/./" gives "/", "data",
// "scan". An empty path gives no parts at all.
QStringList components(const QString& path) {
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    // An absolute path keeps its root as a component of its own, so "/a" differs from "a".
    if (path.startsWith(QLatin1Char('/'))) parts.prepend(QStringLiteral("/"));
    return parts;
}

// The empty context has to match the one in the QT_TRANSLATE_NOOP marks, or the lookup finds no
// translation.
QString translated(const char* text) { return QCoreApplication::translate("", text); }

void check_exists(SessionFolder folder, const QString& role, const char* key, const QString& path) {
    if (!path.isEmpty() && QFileInfo(path).isDir()) return;
    // An empty path is a setting never made (no settings file, a misspelt key): say where it goes.
    if (path.trimmed().isEmpty())
        throw FolderSetupError(
            folder, fill_placeholders(translated(QT_TRANSLATE_NOOP("", "Missing {}")), {role}),
            fill_placeholders(
                translated(QT_TRANSLATE_NOOP(
                    "", "No {} is set.\nChoose it in the preferences, or set {} in the settings file {}")),
                {role, QLatin1String(key), config::settings_file_path()}));
    throw FolderSetupError(
        folder, fill_placeholders(translated(QT_TRANSLATE_NOOP("", "Missing {}")), {role}),
        fill_placeholders(translated(QT_TRANSLATE_NOOP("", "Your {} does not exist :\n{}")), {role, path}));
}

// Found out only at the first save otherwise, with the night's frames already stacked.
void check_writable(SessionFolder folder, const QString& role, const QString& path) {
    if (is_writable_folder(path)) return;
    throw FolderSetupError(folder, fill_placeholders(translated(QT_TRANSLATE_NOOP("", "Read-only {}")), {role}),
                           unwritable_folder_text(role, path));
}

void check_placement(SessionFolder folder, const QString& role, const QString& path, const QString& scan_folder) {
    if (!is_same_or_below(path, scan_folder)) return;
    throw FolderSetupError(
        folder, fill_placeholders(translated(QT_TRANSLATE_NOOP("", "Misplaced {}")), {role}),
        fill_placeholders(translated(QT_TRANSLATE_NOOP(
                              "", "Your {} :\n{}\n\nmust not be the same as or a subfolder of your {} :\n{}")),
                          {role, path, I18n::SCAN_FOLDER(), scan_folder}));
}

}  // namespace

// Creating a file in a folder takes both rights: write to add the entry, and search (X_OK) to
// reach it.
bool is_writable_folder(const QString& path) {
    // access() asks the system, which knows about read-only mounts and access lists.
    return ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

QString unwritable_folder_text(const QString& role, const QString& path) {
    return fill_placeholders(translated(QT_TRANSLATE_NOOP("", "Nightloom cannot write into your {} :\n{}")),
                             {role, path});
}

// Whole components are compared, so "/data/scans" is not below "/data/scan", as a plain prefix
// test of the text would have it. An ancestor without components matches every path.
bool is_same_or_below(const QString& path, const QString& ancestor) {
    const QStringList path_parts = components(path);
    const QStringList ancestor_parts = components(ancestor);
    // Keeps the loop within path_parts: with fewer components than the ancestor, a path can't lie
    // below it.
    if (ancestor_parts.size() > path_parts.size()) return false;
    for (int i = 0; i < ancestor_parts.size(); ++i)
        if (path_parts[i] != ancestor_parts[i]) return false;
    return true;
}

void check_session_folders(const QString& scan_folder, const QString& work_folder, const QString& web_folder) {
    check_exists(SessionFolder::scan, I18n::SCAN_FOLDER(), "scan_folder_path", scan_folder);
    // Existence comes before write access, since access() fails on a missing folder too and it
    // would be reported as read-only.
    check_exists(SessionFolder::work, I18n::WORK_FOLDER(), "work_folder_path", work_folder);
    check_writable(SessionFolder::work, I18n::WORK_FOLDER(), work_folder);
    check_placement(SessionFolder::work, I18n::WORK_FOLDER(), work_folder, scan_folder);
    check_exists(SessionFolder::web, I18n::WEB_FOLDER(), "web_folder_path", web_folder);
    check_writable(SessionFolder::web, I18n::WEB_FOLDER(), web_folder);
    check_placement(SessionFolder::web, I18n::WEB_FOLDER(), web_folder, scan_folder);
}

}  // namespace nightloom
