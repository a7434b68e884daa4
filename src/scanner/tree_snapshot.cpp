#include "tree_snapshot.h"

#include "core/log.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <unordered_map>

namespace nightloom {

namespace {
const NightloomLogAdapter& log_adapter() {
    static const NightloomLogAdapter adapter("nightloom.streams.input");
    return adapter;
}

double steady_now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t wall_now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

QString without_trailing_slashes(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}
}  // namespace

TreeSnapshot::TreeSnapshot(const QString& root, std::chrono::milliseconds still)
    : _root(without_trailing_slashes(root)), _still(still) {
    Listing listing;
    int error = 0;
    if (!_list(_root, listing, error))
        throw std::system_error(error, std::generic_category(), ("'" + _root + "'").toStdString());
    _listings[_root] = listing;
    // Everything present now is the starting point, not news.
    Pending ignored;
    Changes unused;
    for (auto it = listing.cbegin(); it != listing.cend(); ++it)
        if (it->is_directory) _add_subtree(_child_path(_root, it.key()), ignored, unused);
    // Never reported, so whatever they become is a new version.
    for (auto& [folder, entries] : _listings)
        for (Entry& entry : entries) entry.still_since_report = true;
}

std::vector<QString> TreeSnapshot::folders() const {
    std::vector<QString> paths;
    paths.reserve(_listings.size());
    for (const auto& [path, listing] : _listings) paths.push_back(path);
    return paths;
}

std::vector<QString> TreeSnapshot::files() const {
    std::vector<QString> paths;
    for (const auto& [folder, listing] : _listings)
        for (auto entry = listing.cbegin(); entry != listing.cend(); ++entry)
            if (!entry->is_directory) paths.push_back(_child_path(folder, entry.key()));
    return paths;
}

QString TreeSnapshot::_child_path(const QString& folder, const QString& name) const {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool TreeSnapshot::_list(const QString& folder, Listing& listing, int& error) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        error = errno;
        return false;
    }
    const double now = steady_now_s();
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        Entry item{entry->d_ino, entry->d_type == DT_DIR};
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status {};
            if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
            item = {status.st_ino, S_ISDIR(status.st_mode)};
        }
        if (!item.is_directory) {
            // Through a link too: a frame linked into the tree changes where its target does.
            struct stat status {};
            if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0) {
                item.size = static_cast<std::int64_t>(status.st_size);
                item.modified_ns =
                    static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec;
            }
        }
        item.unchanged_since_s = now;
        listing.insert(QFile::decodeName(entry->d_name), item);
        errno = 0;
    }
    error = errno;
    ::closedir(dir);
    return error == 0;
}

void TreeSnapshot::_report_unreadable(const QString& folder, int error) {
    if (_unreadable.contains(folder)) return;
    _unreadable.insert(folder);
    log_adapter().warning(QStringLiteral("Watched folder '%1' cannot be read : %2")
                              .arg(folder, QString::fromLocal8Bit(std::strerror(error))));
}

void TreeSnapshot::_add_subtree(const QString& folder, Pending& pending, Changes& changes) {
    Listing listing;
    int error = 0;
    if (!_list(folder, listing, error)) {
        // A folder that vanished right after it appeared is no news; one that is there but
        // closed to us is, and its listing is tried again at every full rescan.
        if (error != ENOENT && error != ENOTDIR) {
            _report_unreadable(folder, error);
            _listings[folder] = Listing{};
        }
        return;
    }
    _listings[folder] = listing;
    changes.new_folders.push_back(folder);
    for (auto it = listing.cbegin(); it != listing.cend(); ++it) {
        const QString path = _child_path(folder, it.key());
        pending.created.emplace_back(path, *it);
        if (it->is_directory) _add_subtree(path, pending, changes);
    }
}

void TreeSnapshot::_drop_subtree(const QString& folder, Pending& pending, Changes& changes) {
    const auto drop = [&](std::map<QString, Listing>::iterator position) {
        for (auto it = position->second.cbegin(); it != position->second.cend(); ++it)
            pending.deleted.emplace_back(_child_path(position->first, it.key()), *it);
        changes.gone_folders.push_back(position->first);
        _unreadable.remove(position->first);
        return _listings.erase(position);
    };
    if (auto own = _listings.find(folder); own != _listings.end()) drop(own);
    // Every path below the folder shares the prefix, so they sit together in the map.
    const QString prefix = _child_path(folder, QString());
    for (auto it = _listings.lower_bound(prefix); it != _listings.end() && it->first.startsWith(prefix);) it = drop(it);
}

void TreeSnapshot::_rescan_folder(const QString& folder, Pending& pending, Changes& changes) {
    const auto known = _listings.find(folder);
    if (known == _listings.end()) return;
    Listing fresh;
    int error = 0;
    if (!_list(folder, fresh, error)) {
        // A vanished subfolder shows up in its parent's listing; the root has no parent.
        if (folder == _root || (error != ENOENT && error != ENOTDIR)) {
            if (!_unreadable.contains(folder)) changes.gone_folders.push_back(folder);
            _report_unreadable(folder, error);
        }
        return;
    }
    if (_unreadable.remove(folder)) {
        log_adapter().info(QStringLiteral("Watched folder '%1' can be read again").arg(folder));
        changes.new_folders.push_back(folder);
    }
    const Listing previous = known->second;
    bool busy = false;
    const double steady_now = steady_now_s();
    const std::int64_t wall_now = wall_now_ns();
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        const auto before = previous.constFind(it.key());
        if (before == previous.cend() || before->inode != it->inode) {
            busy = busy || !it->is_directory;
            continue;
        }
        if (it->is_directory) continue;
        if (_settled_anew(*before, *it, steady_now, wall_now))
            pending.modified.push_back(_child_path(folder, it.key()));
        busy = busy || it->written_since_report || !it->same_content_as(*before);
    }
    if (busy) changes.busy_folders.push_back(folder);
    known->second = fresh;
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        const auto now = fresh.constFind(it.key());
        if (now != fresh.cend() && now->inode == it->inode) continue;
        const QString path = _child_path(folder, it.key());
        pending.deleted.emplace_back(path, *it);
        if (it->is_directory) _drop_subtree(path, pending, changes);
    }
    for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
        const auto before = previous.constFind(it.key());
        if (before != previous.cend() && before->inode == it->inode) continue;
        const QString path = _child_path(folder, it.key());
        pending.created.emplace_back(path, *it);
        if (it->is_directory) _add_subtree(path, pending, changes);
    }
}

bool TreeSnapshot::_settled_anew(const Entry& before, Entry& now, double steady_now_s, std::int64_t wall_now_ns) const {
    now.still_since_report = before.still_since_report;
    now.written_since_report = before.written_since_report;
    if (!now.same_content_as(before)) {
        // A write in progress only ever adds, without a pause as long as a keeping still; the
        // same length or a shorter one under a new time is a copy over the file, even one caught
        // halfway. Listings that came late may miss a pause: then a frame is told twice rather
        // than lost, and the reader knows a state it has read.
        const bool reported_write_going_on = !before.still_since_report && now.size > before.size &&
                                             now.modified_ns - before.modified_ns < _still.count();
        if (!reported_write_going_on) now.written_since_report = true;
        return false;
    }
    now.unchanged_since_s = before.unchanged_since_s;
    // Its time says so at once; listings tell it too where a share's clock is off.
    const bool still = wall_now_ns - now.modified_ns >= _still.count() ||
                       steady_now_s - now.unchanged_since_s >= std::chrono::duration<double>(_still).count();
    if (!still) return false;
    now.still_since_report = true;
    // Told as it is now: the reader waits for its own settling anyway.
    const bool settled_anew = now.written_since_report;
    now.written_since_report = false;
    return settled_anew;
}

TreeSnapshot::Changes TreeSnapshot::rescan(const std::vector<QString>& folders) {
    Pending pending;
    Changes changes;
    for (const QString& folder : folders) _rescan_folder(folder, pending, changes);

    // Files arrive in name order, which is the order capture software numbers its frames.
    std::sort(pending.created.begin(), pending.created.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::unordered_multimap<ino_t, std::size_t> deleted_by_inode;
    for (std::size_t i = 0; i < pending.deleted.size(); ++i)
        deleted_by_inode.emplace(pending.deleted[i].second.inode, i);
    for (const auto& [path, entry] : pending.created) {
        const auto source = deleted_by_inode.find(entry.inode);
        if (source == deleted_by_inode.end()) {
            changes.events.push_back({FileSystemEventKind::created, path, QString(), entry.is_directory});
            continue;
        }
        changes.events.push_back(
            {FileSystemEventKind::moved, pending.deleted[source->second].first, path, entry.is_directory});
        deleted_by_inode.erase(source);
    }
    std::sort(pending.modified.begin(), pending.modified.end());
    for (const QString& path : pending.modified)
        changes.events.push_back({FileSystemEventKind::modified, path, QString(), false});
    return changes;
}

}  // namespace nightloom
