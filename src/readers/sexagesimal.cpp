/*
 * Parses an angle of one to three numbers with one regular expression and sums the parts into the
 * first unit.
 */
#include "sexagesimal.h"

#include <QRegularExpression>

#include <cmath>

namespace nightloom {

std::optional<double> sexagesimal_value(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*([+-])?\s*(\d+(?:\.\d*)?)(?:\s*[:\shd°]\s*(\d+(?:\.\d*)?)(?:\s*[:\sm']\s*(\d+(?:\.\d*)?)\s*[s"]?)?)?\s*$)"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const double whole = match.captured(2).toDouble();
    const double minutes = match.captured(3).isEmpty() ? 0.0 : match.captured(3).toDouble();
    const double seconds = match.captured(4).isEmpty() ? 0.0 : match.captured(4).toDouble();
    if (minutes >= 60.0 || seconds >= 60.0 || !std::isfinite(whole)) return std::nullopt;
    const double value = whole + minutes / 60.0 + seconds / 3600.0;
    // The sign is applied to the finished sum, so it survives a zero first part: "-00:30:00" gives
    // -0.5.
    return match.captured(1) == QLatin1String("-") ? -value : value;
}

}  // namespace nightloom
