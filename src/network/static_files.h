#pragma once
// Which file of the static folder a request target names, if any: only regular files inside
// the folder (after following every link), never a folder listing, never a way out of it.

#include <QString>

#include <string_view>

namespace nightloom {

struct StaticFileAnswer {
    enum class Kind { file, not_found, forbidden, bad_request };
    Kind kind;
    QString file_path;  // canonical path, for Kind::file
};

// target: the raw request target ("/icons/home_rest.png?x=1"); the query is ignored and
// percent-escapes are decoded once before the path is checked.
StaticFileAnswer resolve_static_file(const QString& static_folder, std::string_view target);

// The Content-Type of a file answer, from the file name's extension.
const char* content_type_of(const QString& file_path);

}  // namespace nightloom
