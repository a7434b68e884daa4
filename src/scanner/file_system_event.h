#pragma once
// What the tree watcher tells its handler: a path that appeared in the watched tree, either
// new ("created") or arriving under a new name ("moved", the same file under another path).

#include <QString>

namespace nightloom {

enum class FileSystemEventKind { created, moved };

struct FileSystemEvent {
    FileSystemEventKind kind;
    QString src_path;   // the new path of a creation, the old path of a move
    QString dest_path;  // the new path of a move, empty for a creation
    bool is_directory = false;
};

// Receives the events on the watcher's thread.
class FileSystemEventHandler {
public:
    virtual ~FileSystemEventHandler() = default;
    virtual void on_created(const FileSystemEvent& event) = 0;
    virtual void on_moved(const FileSystemEvent& event) = 0;
};

QString to_trace_text(const FileSystemEvent& event);

}  // namespace nightloom
