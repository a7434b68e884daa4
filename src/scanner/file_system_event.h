#pragma once
// What the tree watcher tells its handler: a path that appeared in the watched tree, either
// new ("created") or arriving under a new name ("moved", the same file under another path), or
// a file written anew in place ("modified": its content changed since it was last reported,
// told once it keeps still).

#include <QString>

namespace nightloom {

enum class FileSystemEventKind { created, moved, modified };

struct FileSystemEvent {
    FileSystemEventKind kind;
    QString src_path;   // the new path of a creation or a modification, the old path of a move
    QString dest_path;  // the new path of a move, empty otherwise
    bool is_directory = false;
};

// Receives the events on the watcher's thread.
class FileSystemEventHandler {
public:
    virtual ~FileSystemEventHandler() = default;
    virtual void on_created(const FileSystemEvent& event) = 0;
    virtual void on_moved(const FileSystemEvent& event) = 0;
    virtual void on_modified(const FileSystemEvent&) {}
};

QString to_trace_text(const FileSystemEvent& event);

}  // namespace nightloom
