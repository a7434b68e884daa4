#pragma once
// Mistakes in a hand-edited settings file, found at start-up: a key the program does not know
// (a typo, an option of another version) and values it cannot use. Each gives one line that
// names the file, the key and the value, and says what the program does instead.

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace nightloom::config {

// settings: the keys and values of section "main" in file order.
QStringList setting_mistakes(const std::vector<std::pair<QString, QString>>& settings, const QString& file);

}  // namespace nightloom::config
