/*
 * Hands out spdlog loggers that all write through one shared sink, so replacing that sink's
 * children redirects loggers taken earlier as well. A message passes from NightloomLogAdapter,
 * which adds the time, to its logger, the shared sink and then each destination, where
 * LineFormatter lays out the line. registry_mutex covers both making a logger and changing the
 * level. RateLimitedLog sits in front of an adapter with its own lock and count.
 */
#include "log.h"

#include "text_forms.h"

#include <QCoreApplication>
#include <QThread>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include <atomic>
#include <mutex>
#include <utility>

namespace nightloom {

namespace {

// One destination list shared by all loggers: set-up adds the console and the file to it.
std::shared_ptr<spdlog::sinks::dist_sink_mt> shared_sink() {
    static auto sink = std::make_shared<spdlog::sinks::dist_sink_mt>();
    return sink;
}

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::atomic<int>& current_level() {
    static std::atomic<int> level{spdlog::level::info};
    return level;
}

// Empty until set_current_thread_name is called on this thread; while empty, current_thread_name
// falls back to Qt's names.
thread_local std::string thread_name;

std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

const char* level_name(spdlog::level::level_enum level) {
    switch (level) {
        case spdlog::level::trace:
        case spdlog::level::debug: return "DEBUG";
        case spdlog::level::info: return "INFO";
        case spdlog::level::warn: return "WARNING";
        case spdlog::level::err: return "ERROR";
        case spdlog::level::critical: return "CRITICAL";
        default: return "NOTSET";
    }
}

// "=" thread(12) " " logger(20) " " level(8) " " message; names longer than the field are not cut.
class LineFormatter final : public spdlog::formatter {
public:
    // Runs on the thread that logs, since these loggers are synchronous, so current_thread_name
    // names the sender. With thread MainThread, logger web and level info, the name is followed by
    // 3 blanks, web by 18 and INFO by 5.
    void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override {
        const std::string head = "=" + padded(current_thread_name(), 12) + " " +
                                 padded(std::string(msg.logger_name.data(), msg.logger_name.size()), 20) + " " +
                                 padded(level_name(msg.level), 8) + " ";
        dest.append(head.data(), head.data() + head.size());
        dest.append(msg.payload.data(), msg.payload.data() + msg.payload.size());
        static constexpr char eol = '\n';
        dest.push_back(eol);
    }
    std::unique_ptr<spdlog::formatter> clone() const override { return std::make_unique<LineFormatter>(); }
};

}  // namespace

std::shared_ptr<spdlog::logger> get_logger(const std::string& name) {
    // Lookup and registration stay under one lock: two threads asking for the same new name could
    // otherwise both register it, and spdlog throws on a name already taken.
    std::lock_guard lock(registry_mutex());
    if (auto existing = spdlog::get(name)) return existing;
    auto logger = std::make_shared<spdlog::logger>(name, shared_sink());
    logger->set_level(static_cast<spdlog::level::level_enum>(current_level().load()));
    // spdlog's global flush level reaches only the loggers that exist when it is set.
    logger->flush_on(spdlog::level::trace);
    spdlog::register_logger(logger);
    return logger;
}

std::string current_thread_name() {
    if (!thread_name.empty()) return thread_name;
    if (QThread* thread = QThread::currentThread()) {
        const QString name = thread->objectName();
        if (!name.isEmpty()) return name.toStdString();
        if (QCoreApplication* app = QCoreApplication::instance(); app && app->thread() == thread) return "MainThread";
    }
    // The remainder keeps the number to five digits at most, so two threads can show the same one.
    return "Thread-" + std::to_string(reinterpret_cast<std::uintptr_t>(QThread::currentThreadId()) % 100000);
}

void set_current_thread_name(const std::string& name) { thread_name = name; }

// Matches the exact upper-case names; on false, level keeps the caller's value.
bool level_from_name(const QString& name, spdlog::level::level_enum& level) {
    static const std::pair<const char*, spdlog::level::level_enum> table[] = {{"DEBUG", spdlog::level::debug},
                                                                              {"INFO", spdlog::level::info},
                                                                              {"WARNING", spdlog::level::warn},
                                                                              {"ERROR", spdlog::level::err},
                                                                              {"CRITICAL", spdlog::level::critical}};
    for (const auto& [text, value] : table) {
        if (name == QLatin1String(text)) {
            level = value;
            return true;
        }
    }
    return false;
}

void set_log_level(spdlog::level::level_enum level) {
    std::lock_guard lock(registry_mutex());
    // Stored and applied under the lock get_logger takes, so a logger made at the same moment
    // either reads the new level or is already registered for apply_all to reach.
    current_level() = level;
    spdlog::apply_all([level](const std::shared_ptr<spdlog::logger>& logger) { logger->set_level(level); });
}

namespace {
void use_destinations(spdlog::level::level_enum level, const std::vector<spdlog::sink_ptr>& sinks) {
    // Each sink gets its own formatter before it joins the shared sink, so no line goes out in
    // spdlog's default layout.
    for (const auto& sink : sinks) sink->set_formatter(std::make_unique<LineFormatter>());
    shared_sink()->set_sinks(sinks);
    set_log_level(level);
}
}  // namespace

std::optional<QString> configure_logging(spdlog::level::level_enum level, const QString& log_file_path) {
    auto console = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    try {
        // Opening the file may throw while the arguments are still being built, before
        // use_destinations runs; the catch then installs the console sink that already exists.
        use_destinations(
            level, {std::make_shared<spdlog::sinks::basic_file_sink_mt>(log_file_path.toStdString(), true), console});
        return std::nullopt;
    } catch (const spdlog::spdlog_ex& error) {
        use_destinations(level, {console});
        return QString::fromLocal8Bit(error.what());
    }
}

void configure_console_logging(spdlog::level::level_enum level) {
    use_destinations(level, {std::make_shared<spdlog::sinks::stderr_sink_mt>()});
}

NightloomLogAdapter::NightloomLogAdapter(const std::string& logger_name) : _logger(get_logger(logger_name)) {}

void NightloomLogAdapter::log(spdlog::level::level_enum level, const QString& message) const {
    if (!_logger->should_log(level)) return;
    const std::string text = (get_timestamp() + QLatin1Char(' ') + message).toStdString();
    // Passed as a ready string view, not as a format string, so braces in a message are written as
    // they stand.
    _logger->log(level, spdlog::string_view_t(text));
}

// With a 10-second interval, calls at 0, 1, 2 and 11 seconds write the first, count two and write
// the fourth with 2 left out. Warnings counted last are reported only if another call comes after
// the interval.
void RateLimitedLog::warning(const QString& message) {
    long long left_out = 0;
    {
        // The lock covers the decision and the count only; it is released before the line is
        // written, so other callers do not wait here for the output.
        std::lock_guard lock(_mutex);
        const Clock::time_point now = Clock::now();
        if (_last_written && now - *_last_written < _interval) {
            ++_left_out;
            return;
        }
        _last_written = now;
        left_out = std::exchange(_left_out, 0);
    }
    if (left_out == 0)
        _log.warning(message);
    else
        _log.warning(QStringLiteral("%1 (and %2 more like it since the last such line)").arg(message).arg(left_out));
}

}  // namespace nightloom
