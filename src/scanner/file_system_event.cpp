#include "file_system_event.h"

namespace nightloom {

QString to_trace_text(const FileSystemEvent& event) {
    return event.kind == FileSystemEventKind::created
               ? QStringLiteral("<created '%1'>").arg(event.src_path)
               : QStringLiteral("<moved '%1' -> '%2'>").arg(event.src_path, event.dest_path);
}

}  // namespace nightloom
