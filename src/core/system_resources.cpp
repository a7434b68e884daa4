/*
 * Reads a resource's text and the system's available memory, answering a failed read with an empty
 * string or 0 rather than an error.
 */
#include "system_resources.h"

#include "trace.h"

#include <QFile>

#include <fstream>
#include <string>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.code_utilities";
}

QString get_text_content_of_resource(const QString& resource_uri) {
    NL_TRACE(resource_uri);
    QFile file(resource_uri);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return _trace.result(QString());
    return _trace.result(QString::fromUtf8(file.readAll()));
}

std::int64_t available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::int64_t value = 0;
    std::string unit;
    // getline drops the rest of each line, unit included, so the next read starts at a key; 2048
    // kB gives 2048 * 1024 = 2097152 bytes.
    while (meminfo >> key >> value) {
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return 0;
}

}  // namespace nightloom
