/*
 * Keeps a TreeSnapshot current from one thread's event loop and hands the differences to a
 * handler. Three timers lead to a listing: one shortly after a change notification, one for the
 * whole tree at the polling period, and a quick one for folders lately written to. Their results
 * all pass through _apply, which adjusts the watches and the quick timer, then sends the events
 * through TreeWatcher::_dispatch. The handler pointer is shared between threads and guarded by a
 * mutex, which is how request_stop cuts off reports before the thread has ended.
 */
#include "tree_watcher.h"

#include "tree_snapshot.h"

#include "core/log.h"

#include <QFileSystemWatcher>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

namespace nightloom {

namespace {
// Notifications come in bursts (one per file of a copied batch): gather them this long.
constexpr std::chrono::milliseconds SETTLE_DELAY{2};
}  // namespace

class TreeWatcher::Worker : public QThread {
public:
    // The snapshot is listed here, on the creating thread, so a root that cannot be listed throws
    // before any thread exists. Once started, run() alone uses it, hence no lock.
    Worker(const QString& root, TreeWatcherOptions options, std::function<void(const FileSystemEvent&)> dispatch)
        : _snapshot(root, options.still), _options(options), _dispatch(std::move(dispatch)) {
        setObjectName(QStringLiteral("FolderWatcher"));
    }

    // Only before the thread starts.
    std::vector<QString> starting_files() const { return _snapshot.files(); }

protected:
    // The notifier and timers are locals so that they belong to this thread, and their slots run
    // one after another in its event loop.
    void run() override {
        QFileSystemWatcher notifier;
        QTimer settle;
        QTimer poll;
        _notifier = &notifier;
        settle.setSingleShot(true);
        settle.setInterval(SETTLE_DELAY);
        QObject::connect(&settle, &QTimer::timeout, &settle, [this] {
            const std::vector<QString> folders(_dirty.begin(), _dirty.end());
            _dirty.clear();
            _apply(_snapshot.rescan(folders));
        });
        if (_options.use_change_notification) {
            QObject::connect(&notifier, &QFileSystemWatcher::directoryChanged, &settle,
                             [this, &settle](const QString& path) {
                                 _dirty.insert(path);
                                 // A running timer is not restarted, so a steady stream of
                                 // notifications cannot put the listing off: it comes about 2 ms
                                 // after the first.
                                 if (!settle.isActive()) settle.start();
                             });
            _watch(_snapshot.folders());
        }
        poll.setInterval(_options.polling_period);
        QObject::connect(&poll, &QTimer::timeout, &poll, [this] {
            // The full listing covers whatever was waiting here.
            _dirty.clear();
            _apply(_snapshot.rescan_all());
        });
        poll.start();
        // A folder where frames arrive or are written anew is listed often for a while: a
        // capture loop may overwrite one name faster than the polling period, and each
        // version must be seen keeping still before the next one comes.
        QTimer busy;
        // A polling period of 1000 ms gives 100 ms. The floor of 1 ms matters for periods under 10
        // ms, which would divide to 0 and make the timer fire without pause.
        busy.setInterval(std::max(_options.polling_period / 10, std::chrono::milliseconds(1)));
        QObject::connect(&busy, &QTimer::timeout, &busy, [this, &busy] {
            const auto now = std::chrono::steady_clock::now();
            std::erase_if(_busy_until, [now](const auto& folder) { return folder.second < now; });
            std::vector<QString> folders;
            for (const auto& [folder, until] : _busy_until) folders.push_back(folder);
            _apply(_snapshot.rescan(folders));
            // Tested after _apply, which may have marked folders busy again.
            if (_busy_until.empty()) busy.stop();
        });
        // Set before the first _apply, so that busy folders found by it can already start the
        // timer.
        _busy_timer = &busy;
        // What arrived between the starting listing and the first watch.
        _apply(_snapshot.rescan_all());
        exec();
        _notifier = nullptr;
        _busy_timer = nullptr;
    }

private:
    void _watch(const std::vector<QString>& folders) {
        QStringList fresh;
        // A folder the system refuses stays in _watched as well, so it is not tried again until
        // _unwatch drops it.
        for (const QString& folder : folders)
            if (_watched.insert(folder).second) fresh << folder;
        if (fresh.isEmpty()) return;
        const QStringList failed = _notifier->addPaths(fresh);
        if (!failed.isEmpty() && !_told_about_polling) {
            _told_about_polling = true;
            _log.info(QStringLiteral("No change notification for '%1' (and %2 more): these folders are polled")
                          .arg(failed.first())
                          .arg(failed.size() - 1));
        }
    }

    void _unwatch(const std::vector<QString>& folders) {
        QStringList gone;
        for (const QString& folder : folders)
            if (_watched.erase(folder) != 0) gone << folder;
        if (!gone.isEmpty()) _notifier->removePaths(gone);
    }

    // Gone folders are unwatched before new ones are watched, so a folder replaced under the same
    // path gets a fresh watch. Events go last, on this thread: a slow handler delays the next
    // listing.
    void _apply(const TreeSnapshot::Changes& changes) {
        if (_options.use_change_notification) {
            _unwatch(changes.gone_folders);
            _watch(changes.new_folders);
        }
        // With a period of 1000 ms, a folder stays busy for 2 s after the last listing that named
        // it.
        const auto until = std::chrono::steady_clock::now() + 2 * _options.polling_period;
        for (const QString& folder : changes.busy_folders) _busy_until[folder] = until;
        for (const QString& folder : changes.gone_folders) _busy_until.erase(folder);
        if (!_busy_until.empty() && _busy_timer != nullptr && !_busy_timer->isActive()) _busy_timer->start();
        for (const FileSystemEvent& event : changes.events) _dispatch(event);
    }

    TreeSnapshot _snapshot;
    TreeWatcherOptions _options;
    std::function<void(const FileSystemEvent&)> _dispatch;
    QFileSystemWatcher* _notifier = nullptr;
    std::set<QString> _dirty;
    std::map<QString, std::chrono::steady_clock::time_point> _busy_until;
    QTimer* _busy_timer = nullptr;
    std::unordered_set<QString> _watched;
    bool _told_about_polling = false;
    NightloomLogAdapter _log{"nightloom.streams.input"};
};

// The members are initialised in declaration order, so the worker exists before its starting files
// are read, and the thread starts once everything it may reach through _dispatch is ready.
TreeWatcher::TreeWatcher(const QString& root, FileSystemEventHandler* handler, TreeWatcherOptions options)
    : _handler(handler),
      _worker(std::make_unique<Worker>(root, options, [this](const FileSystemEvent& event) { _dispatch(event); })),
      _starting_files(_worker->starting_files()) {
    _worker->start();
}

// The wait must come before the members go, since the thread calls back into this object.
TreeWatcher::~TreeWatcher() {
    request_stop();
    _worker->wait();
}

// Taking the mutex waits for a handler call in progress, so this must not be called from inside a
// handler, where the same thread already holds it. A listing under way still completes, but its
// remaining events are dropped.
void TreeWatcher::request_stop() {
    {
        const std::lock_guard lock(_handler_mutex);
        _handler = nullptr;
    }
    _worker->quit();
}

bool TreeWatcher::is_finished() const { return _worker->isFinished(); }

void TreeWatcher::_dispatch(const FileSystemEvent& event) {
    const std::lock_guard lock(_handler_mutex);
    if (_handler == nullptr) return;
    switch (event.kind) {
        case FileSystemEventKind::created: _handler->on_created(event); break;
        case FileSystemEventKind::moved: _handler->on_moved(event); break;
        case FileSystemEventKind::modified: _handler->on_modified(event); break;
    }
}

}  // namespace nightloom
