/*
 * Gives the rest of the program a stopwatch, an error type, timestamps, resource and memory
 * reading, and conversions of numbers to text. The free functions share no state and can be called
 * in any order. Timer alone carries state, from its construction to the first stop().
 */
#include "code_utilities.h"

#include "trace.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>

#include <array>
#include <cmath>
#include <fstream>
#include <string>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.code_utilities";

double wall_clock_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

Timer::Timer() : start(wall_clock_seconds()), _steady_start(std::chrono::steady_clock::now()) {}

Timer::~Timer() { stop(); }

void Timer::stop() {
    // Only the first call counts, so the destructor leaves the fields of a timer stopped earlier
    // as they are.
    if (_stopped) return;
    _stopped = true;
    const auto steady_elapsed = std::chrono::steady_clock::now() - _steady_start;
    elapsed_in_milli = std::chrono::duration<double, std::milli>(steady_elapsed).count();
    // Derived from the steady duration instead of a second reading of the wall clock, so a clock
    // set back meanwhile cannot put end before start.
    end = start + elapsed_in_milli / 1000.0;
    elapsed_in_milli_as_str = QString::asprintf("%0.3f", elapsed_in_milli);
}

NightloomException::NightloomException(QString message_, QString details_)
    : std::runtime_error((details_.isEmpty() ? message_ : message_ + QStringLiteral(": ") + details_).toStdString()),
      message(std::move(message_)),
      details(std::move(details_)) {}

QString get_timestamp() {
    const auto now = std::chrono::system_clock::now();
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    // QDateTime holds milliseconds at best, so the microseconds are appended by hand from the same
    // reading: 42 gives ".000042".
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (micros != 0) text += QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
    return text;
}

QString human_readable_byte_size(double num) {
    static constexpr std::array<const char*, 8> prefixes{"", "Ki", "Mi", "Gi", "Ti", "Pi", "Ei", "Zi"};
    for (const char* prefix : prefixes) {
        // The magnitude is compared, so negative sizes scale too. 1536 fails here once, becomes
        // 1.5 and gives "1.500 KiB".
        if (std::fabs(num) < 1024.0) return QString::asprintf("%.3f %sB", num, prefix);
        num /= 1024.0;
    }
    return QString::asprintf("%.3f YiB", num);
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
    while (meminfo >> key >> value) {
        // Takes the unit off the line; otherwise it would be read as the next key and the loop
        // would end early.
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return 0;
}

QString format_duration(double seconds) {
    const auto total = static_cast<long long>(std::nearbyint(seconds));  // ties to even
    // 93784 seconds leave 1 day and 7384, shown as "1 day, 2:03:04".
    const long long days = total / 86400;
    const long long rest = total % 86400;
    const QString clock = QString::asprintf("%lld:%02lld:%02lld", rest / 3600, (rest % 3600) / 60, rest % 60);
    if (days == 0) return clock;
    return QStringLiteral("%1 %2, %3").arg(days).arg(days == 1 ? "day" : "days", clock);
}

QString text_of(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString text_of(double value) {
    // Whole numbers keep one decimal, 3 giving "3.0"; from 1e16 on, the shortest exact form takes
    // over.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e16)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace nightloom
