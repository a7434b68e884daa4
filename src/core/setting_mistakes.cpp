/*
 * Checks key and value pairs against the settings table, in the order given, and returns a warning
 * line for each pair at fault. A key that find_setting does not know goes to meant_key, which
 * ranks the table's keys by edit_distance to offer a suggestion. A known key has its value judged
 * by that setting's own mistake function.
 */
#include "setting_mistakes.h"

#include "setting_table.h"

#include <algorithm>
#include <optional>

namespace nightloom::config {

namespace {

// Number of single-letter edits between two short texts.
int edit_distance(const QString& a, const QString& b) {
    // One row of the Levenshtein table is enough: diagonal holds the entry that the previous step
    // overwrote. Swapped letters cost two, as in lnag for lang.
    std::vector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j) row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known key a typo most likely meant: a few letters off, or the start of it.
std::optional<QString> meant_key(const QString& key) {
    std::optional<QString> best;
    // Accepts at most three edits; an empty key is four away from lang, the shortest key, and gets
    // no suggestion.
    int best_distance = 4;
    for (const SettingInfo& setting : setting_table()) {
        const QString& known = setting.key;
        // save begins several keys, each then at distance 1; the strict comparison below keeps the
        // first, save_on_stop.
        const int distance = key.size() >= 4 && known.startsWith(key) ? 1 : edit_distance(key, known);
        if (distance < best_distance) {
            best = known;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

QStringList setting_mistakes(const std::vector<std::pair<QString, QString>>& settings, const QString& file) {
    QStringList mistakes;
    for (const auto& [key, value] : settings) {
        // A single arg call fills the three places in one pass, so a %1 inside the value stays as
        // typed.
        const QString head = QStringLiteral("Setting %1 = '%2' in %3: ").arg(key, value, file);
        const SettingInfo* setting = find_setting(key);
        if (!setting) {
            const auto meant = meant_key(key);
            mistakes << head + QStringLiteral("unknown key, ignored (and kept in the file)") +
                            (meant ? QStringLiteral("; did you mean %1?").arg(*meant) : QString());
            continue;
        }
        if (const auto consequence = setting->mistake(value)) mistakes << head + *consequence;
    }
    return mistakes;
}

}  // namespace nightloom::config
