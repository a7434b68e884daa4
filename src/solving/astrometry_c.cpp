#include "solving/astrometry_c.h"

#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace nightloom::solving {

namespace {

void to_debug_log(void*, enum log_level, const char*, int, const char*, const char* format, va_list arguments) {
    static const auto logger = get_logger("nightloom.solving");
    if (!logger->should_log(spdlog::level::debug)) return;
    char line[1024];
    std::vsnprintf(line, sizeof line, format, arguments);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (!text.empty()) logger->debug("libastrometry: {}", text);
}

void drop_error(void*, err_t*, const char*, int, const char*, const char*, va_list) {}

}  // namespace

void route_library_log() {
    static std::once_flag once;
    std::call_once(once, [] {
        log_init(LOG_MSG);
        // The library writes its lines to a stream besides handing them to the function.
        if (std::FILE* nowhere = std::fopen("/dev/null", "w")) log_to(nowhere);
        log_use_function(to_debug_log, nullptr);
        // Failures are told by return values, which the callers turn into messages of their own.
        errors_use_function(drop_error, nullptr);
    });
}

}  // namespace nightloom::solving
