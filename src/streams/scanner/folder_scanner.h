#pragma once
// The scanner of the scan folder tree: reports each file created in it or moved into it,
// except the names capture software gives to work in progress, folders, and the files this
// program writes itself when its work or web folder lies in the tree (through a link).

#include "file_system_event.h"
#include "input_scanner.h"
#include "own_output_folders.h"
#include "tree_watcher.h"

#include <QStringList>

#include <memory>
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

    bool _must_ignore_file(const QString& image_path) const;

private:
    // File-name prefixes of work in progress, tested in this order.
    static inline const QStringList IGNORED_FILENAME_START_PATTERNS{QStringLiteral("."), QStringLiteral("~"),
                                                                    QStringLiteral("tmp")};
    // File-name suffixes of downloads and copies in progress, whatever their case.
    static inline const QStringList IGNORED_FILENAME_END_PATTERNS{QStringLiteral(".part"), QStringLiteral(".tmp"),
                                                                  QStringLiteral(".crdownload"),
                                                                  QStringLiteral(".partial")};

    void _report_unless_ignored(const QString& path, const char* what_happened);

    TreeWatcherOptions _watcher_options;
    OwnOutputFolders _own_output;
    std::unique_ptr<TreeWatcher> _watcher;
    std::vector<std::unique_ptr<TreeWatcher>> _stopping_watchers;
};

}  // namespace nightloom
