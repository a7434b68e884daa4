#pragma once
// The listing of every folder of a tree, keyed by path, with the inode, size and modification
// time of each entry, and the comparison of a fresh listing with it. A path that is new is a
// creation, unless its inode vanished from another path in the same comparison: then it is a
// move. A file written anew in place (a copy over it) is a modification, told once it has kept
// still for a moment, however soon after its previous version it came: a capture loop
// may overwrite one name every second. A file that only grows before it has kept still once
// since it was reported is that report's own write going on, no news.

#include "file_system_event.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

namespace nightloom {

class TreeSnapshot {
public:
    struct Entry {
        ino_t inode = 0;
        bool is_directory = false;
        std::int64_t size = 0;
        std::int64_t modified_ns = 0;
        // Steady-clock seconds of the first listing that saw it as it is.
        double unchanged_since_s = 0;
        // Its content changed since it was last reported, and it is to be told once it keeps still.
        bool written_since_report = false;
        // A listing saw it keep still since it was last reported (or it never was): from then
        // on, any change is a new version rather than the reported write going on.
        bool still_since_report = false;

        bool same_content_as(const Entry& other) const {
            return size == other.size && modified_ns == other.modified_ns;
        }
    };
    using Listing = QHash<QString, Entry>;  // file name -> entry

    struct Changes {
        std::vector<FileSystemEvent> events;
        std::vector<QString> new_folders;   // now part of the tree (again): worth watching
        std::vector<QString> gone_folders;  // left the tree or cannot be listed any more
        // A file arrived in them or is being written anew: the next version may come soon.
        std::vector<QString> busy_folders;
    };

    // Lists the whole tree below root. Throws std::system_error when root cannot be listed;
    // a subfolder that cannot be listed is logged and left out.
    // still: how long a file must keep still to be taken as written (a writer's pause between
    // pieces is shorter).
    explicit TreeSnapshot(const QString& root, std::chrono::milliseconds still);

    // Lists these folders again (and every folder that appeared below them) and gives what
    // appeared since the previous listing. Folders that are no longer known are skipped.
    Changes rescan(const std::vector<QString>& folders);
    Changes rescan_all() { return rescan(folders()); }

    std::vector<QString> folders() const;
    // Every entry that is no folder, by full path.
    std::vector<QString> files() const;
    const QString& root() const { return _root; }

private:
    struct Pending {
        std::vector<std::pair<QString, Entry>> deleted;
        std::vector<std::pair<QString, Entry>> created;
        std::vector<QString> modified;
    };

    QString _child_path(const QString& folder, const QString& name) const;
    bool _list(const QString& folder, Listing& listing, int& error);
    void _rescan_folder(const QString& folder, Pending& pending, Changes& changes);
    void _add_subtree(const QString& folder, Pending& pending, Changes& changes);
    void _drop_subtree(const QString& folder, Pending& pending, Changes& changes);
    void _report_unreadable(const QString& folder, int error);
    // Carries what is known of a file from its previous listing to the fresh one; true when
    // a new version of it has just kept still.
    bool _settled_anew(const Entry& before, Entry& now, double steady_now_s, std::int64_t wall_now_ns) const;

    QString _root;
    std::chrono::nanoseconds _still;
    std::map<QString, Listing> _listings;
    QSet<QString> _unreadable;  // folders whose listing failed, logged once until they recover
};

}  // namespace nightloom
