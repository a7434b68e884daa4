#pragma once
// Named loggers that share one set of destinations, and the adapter that stamps
// every message with the time.

#include <QString>

#include <spdlog/spdlog.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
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

// Console (standard output) + file destinations with the program's line layout; the file starts
// empty. Every line reaches its destinations at once, so a crash loses nothing written before.
// When the file cannot be opened, the console alone is used and the reason is given back.
std::optional<QString> configure_logging(spdlog::level::level_enum level, const QString& log_file_path);
// The error output as the only destination, for command-line tools.
void configure_console_logging(spdlog::level::level_enum level);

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

// A warning that may come thousands of times a second (a crowd at the web server): the first
// is written at once, later ones within the interval are only counted, and the first one after
// the interval is written with the number of those left out. Safe to use from any thread.
class RateLimitedLog {
public:
    using Clock = std::chrono::steady_clock;
    RateLimitedLog(const NightloomLogAdapter& log, Clock::duration interval) : _log(log), _interval(interval) {}
    void warning(const QString& message);

private:
    const NightloomLogAdapter& _log;
    const Clock::duration _interval;
    std::mutex _mutex;
    std::optional<Clock::time_point> _last_written;
    long long _left_out = 0;
};

}  // namespace nightloom
