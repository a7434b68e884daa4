/*
 * Turns clock times, byte counts, durations and plain values into text, each function working
 * alone with no shared state.
 */
#include "text_forms.h"

#include <QDateTime>
#include <QLocale>

#include <array>
#include <chrono>
#include <cmath>

namespace nightloom {

QString get_timestamp() {
    const auto now = std::chrono::system_clock::now();
    // QDateTime holds milliseconds only, so the six fraction digits are taken separately from the
    // same clock reading; 1500 microseconds become ".001500".
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
    QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (micros != 0) text += QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
    return text;
}

QString human_readable_byte_size(double num) {
    static constexpr std::array<const char*, 8> prefixes{"", "Ki", "Mi", "Gi", "Ti", "Pi", "Ei", "Zi"};
    for (const char* prefix : prefixes) {
        // The absolute value lets negative sizes scale too: 1536 is divided once and gives "1.500
        // KiB".
        if (std::fabs(num) < 1024.0) return QString::asprintf("%.3f %sB", num, prefix);
        num /= 1024.0;
    }
    return QString::asprintf("%.3f YiB", num);
}

QString format_duration(double seconds) {
    const auto total = static_cast<long long>(std::nearbyint(seconds));  // ties to even
    // 90061 s is 1 day and 3661 s, which gives "1 day, 1:01:01".
    const long long days = total / 86400;
    const long long rest = total % 86400;
    QString clock = QString::asprintf("%lld:%02lld:%02lld", rest / 3600, (rest % 3600) / 60, rest % 60);
    if (days == 0) return clock;
    return QStringLiteral("%1 %2, %3").arg(days).arg(days == 1 ? "day" : "days", clock);
}

QString text_of(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString text_of(double value) {
    // Whole numbers below 1e16 keep one decimal, so 2 reads "2.0"; other values take the shortest
    // digits that read back as the same number.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e16)
        return QString::number(value, 'f', 1);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

}  // namespace nightloom
