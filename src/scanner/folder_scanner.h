#pragma once
// The scanner of the scan folder tree: reports each file created in it, moved into it or
// written anew in place, except the names capture software gives to work in progress, files
// that are no images by their extension (sidecars), folders, and the files this program writes
// itself when its work or web folder lies in the tree (through a link). Frames already there
// when it starts are counted, not reported, until they are written anew.

#include "file_system_event.h"
#include "input_scanner.h"
#include "own_output_folders.h"
#include "tree_watcher.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace nightloom {

class FolderScanner : public InputScanner, public FileSystemEventHandler {
    Q_OBJECT
public:
    explicit FolderScanner(TreeWatcherOptions watcher_options = {});
    ~FolderScanner() override;

    // Watches the scan folder of the settings as it is now.
    void start() override;
    // Does not wait for the watcher's thread: it ends on its own and is reaped later.
    void stop() override;

    void on_created(const FileSystemEvent& event) override;
    void on_moved(const FileSystemEvent& event) override;
    void on_modified(const FileSystemEvent& event) override;

    bool _must_ignore_file(const QString& image_path) const;

private:
    // File-name prefixes of work in progress, tested in this order.
    static inline const QStringList IGNORED_FILENAME_START_PATTERNS{QStringLiteral("."), QStringLiteral("~"),
                                                                    QStringLiteral("tmp")};
    // File-name suffixes of downloads and copies in progress, whatever their case.
    static inline const QStringList IGNORED_FILENAME_END_PATTERNS{
        QStringLiteral(".part"), QStringLiteral(".tmp"), QStringLiteral(".crdownload"), QStringLiteral(".partial")};

    void _report_unless_ignored(const QString& path, const char* what_happened);
    // Why the file is not reported (the debug line's end), or nothing.
    std::optional<QString> _ignore_reason(const QString& image_path) const;
    // Counts the frames present at the start that were never reported and tells the user.
    void _tell_frames_skipped(const std::vector<QString>& present, const QSet<QString>& reported) const;

    TreeWatcherOptions _watcher_options;
    OwnOutputFolders _own_output;
    std::unique_ptr<TreeWatcher> _watcher;
    std::vector<std::unique_ptr<TreeWatcher>> _stopping_watchers;
    QSet<QString> _reported;  // written by the watcher's thread; a restart counts only frames it skips
};

}  // namespace nightloom
