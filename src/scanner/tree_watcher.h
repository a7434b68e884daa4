#pragma once
// A watcher of a whole folder tree on a thread of its own. It compares listings of the tree
// (TreeSnapshot) rather than trusting change notification alone: a folder is listed again at
// once when the system says it changed, and the whole tree is listed again every polling
// period anyway, for file systems that tell nothing (network shares, exhausted watch limits).

#include "file_system_event.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace nightloom {

struct TreeWatcherOptions {
    std::chrono::milliseconds polling_period{1000};
    bool use_change_notification = true;
    // How long a file keeps still before it is taken as written: longer than a writer's pause
    // between pieces, shorter than a capture loop's time between frames under one name.
    std::chrono::milliseconds still{250};
};

class TreeWatcher {
public:
    // Takes the starting listing (throws std::system_error when root cannot be listed) and
    // starts the thread. Only what appears after this is reported to handler.
    TreeWatcher(const QString& root, FileSystemEventHandler* handler, TreeWatcherOptions options = {});
    // Stops and waits for the thread.
    ~TreeWatcher();
    TreeWatcher(const TreeWatcher&) = delete;
    TreeWatcher& operator=(const TreeWatcher&) = delete;

    // Asks the thread to end without waiting for it; once this returns, the handler is
    // called no more (a call in progress has finished).
    void request_stop();
    bool is_finished() const;
    // The files of the starting listing, by full path: those that are never reported.
    const std::vector<QString>& starting_files() const { return _starting_files; }

private:
    class Worker;
    void _dispatch(const FileSystemEvent& event);

    std::mutex _handler_mutex;
    FileSystemEventHandler* _handler;
    std::unique_ptr<Worker> _worker;
    std::vector<QString> _starting_files;
};

}  // namespace nightloom
