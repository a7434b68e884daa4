/*
 * Puts an event into one short line for the trace: a creation or rewrite shows one path, a move
 * shows the old and the new.
 */
#include "file_system_event.h"

namespace nightloom {

QString to_trace_text(const FileSystemEvent& event) {
    switch (event.kind) {
        case FileSystemEventKind::created: return QStringLiteral("<created '%1'>").arg(event.src_path);
        case FileSystemEventKind::modified: return QStringLiteral("<modified '%1'>").arg(event.src_path);
        case FileSystemEventKind::moved: break;
    }
    return QStringLiteral("<moved '%1' -> '%2'>").arg(event.src_path, event.dest_path);
}

}  // namespace nightloom
