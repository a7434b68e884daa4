#pragma once
// Numbers given on the command line.

#include <QString>

#include <optional>

namespace nightloom::cli {

// The number the text spells when it lies in [low, high]; nothing otherwise (NaN included).
inline std::optional<double> number_in(const QString& text, double low, double high) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && value >= low && value <= high ? std::optional(value) : std::nullopt;
}

}  // namespace nightloom::cli
