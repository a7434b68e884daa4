#pragma once
// Angles as capture programs write them in text: "05 35 17.3", "-05:23:28", "+41d16m09s",
// "83.82".

#include <QString>

#include <optional>

namespace nightloom {

inline constexpr double DEGREES_PER_HOUR = 15.0;

// The value in the text's first unit (hours or degrees), the sign applying to every part;
// nothing for text that is not one to three numbers with minutes and seconds below 60.
std::optional<double> sexagesimal_value(const QString& text);

}  // namespace nightloom
