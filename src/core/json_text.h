#pragma once
// JSON object text laid out as the browsers and data.json expect it: members in the given
// order, ", " between members and ": " after each key, non-ASCII characters escaped.
// Example: {"STACK_SIZE": 12, "EXPO": "0:06:00"}

#include <QJsonValue>
#include <QString>

#include <utility>
#include <vector>

namespace nightloom {

using JsonMembers = std::vector<std::pair<QString, QJsonValue>>;

// Whole numbers are written without a fraction; arrays and nested objects take the same
// separators (nested objects in key order).
QString json_object_text(const JsonMembers& members);

}  // namespace nightloom
