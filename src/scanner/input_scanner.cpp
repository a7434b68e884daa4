/*
 * Maps a type code to a scanner, with FolderScanner the one kind it knows, and sends paths on as a
 * Qt signal.
 */
#include "input_scanner.h"

#include "folder_scanner.h"

#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.input";
}

std::unique_ptr<InputScanner> InputScanner::create_scanner(const QString& scanner_type) {
    NL_TRACE(scanner_type);
    if (scanner_type == SCANNER_TYPE_FILESYSTEM) return std::make_unique<FolderScanner>();
    throw std::invalid_argument(("Unsupported scanner type : " + scanner_type).toStdString());
}

void InputScanner::broadcast_image_path(const QString& path) {
    NL_TRACE(path);
    // An empty string that is not null still goes out.
    if (!path.isNull()) emit new_image_path_signal(path);
}

}  // namespace nightloom
