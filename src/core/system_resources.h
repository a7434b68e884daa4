#pragma once
// What the program asks of the system and of its own compiled-in resources.

#include <QString>

#include <cstdint>

namespace nightloom {

// Whole text of a compiled-in resource (":/..."), empty when it cannot be read.
QString get_text_content_of_resource(const QString& resource_uri);

// Bytes the system can give to processes without swapping (MemAvailable on Linux).
std::int64_t available_memory();

}  // namespace nightloom
