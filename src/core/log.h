#pragma once
// Named loggers that share one set of destinations, and the adapter that stamps
// every message with the time.

#include <QString>

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace nightloom {

// Logger of that dotted name; every logger writes to the same destinations, which
// logging set-up fills later, so loggers may be taken before set-up.
std::shared_ptr<spdlog::logger> get_logger(const std::string& name);

// Name shown in log lines for the calling thread: the name given to
// set_current_thread_name, else the QThread's object name, else "MainThread" or "Thread-N".
std::string current_thread_name();
void set_current_thread_name(const std::string& name);

// Level names of the settings file ("DEBUG", "INFO", ...); false when the text is none of them.
bool level_from_name(const QString& name, spdlog::level::level_enum& level);

// Console + file destinations with the program's line layout; the file starts empty.
void configure_logging(spdlog::level::level_enum level, const QString& log_file_path, bool console_on_stderr = false);

// Sets the level of every logger, present and future.
void set_log_level(spdlog::level::level_enum level);

// Wraps a named logger; puts the timestamp and one blank in front of each message.
class NightloomLogAdapter {
public:
    explicit NightloomLogAdapter(const std::string& logger_name);

    bool is_enabled_for(spdlog::level::level_enum level) const { return _logger->should_log(level); }
    void log(spdlog::level::level_enum level, const QString& message) const;
    void debug(const QString& message) const { log(spdlog::level::debug, message); }
    void info(const QString& message) const { log(spdlog::level::info, message); }
    void warning(const QString& message) const { log(spdlog::level::warn, message); }
    void error(const QString& message) const { log(spdlog::level::err, message); }
    void critical(const QString& message) const { log(spdlog::level::critical, message); }

private:
    std::shared_ptr<spdlog::logger> _logger;
};

}  // namespace nightloom
