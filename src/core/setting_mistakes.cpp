#include "setting_mistakes.h"

#include "config.h"
#include "log.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <optional>

namespace nightloom::config {

namespace {

// Gives what the program does with a value it cannot use, or nothing when the value is fine.
using Check = std::function<std::optional<QString>(const QString& value)>;

QString on_off(bool on) { return on ? QStringLiteral("on (1)") : QStringLiteral("off (0)"); }

bool is_one_of(const QString& value, std::initializer_list<const char*> choices) {
    return std::any_of(choices.begin(), choices.end(),
                       [&](const char* choice) { return value == QLatin1String(choice); });
}

Check flag(std::function<bool()> getter) {
    return [getter = std::move(getter)](const QString& value) -> std::optional<QString> {
        if (is_one_of(value.trimmed(), {"0", "1"})) return std::nullopt;
        return QStringLiteral("it must be 0 (off) or 1 (on); it is read as ") + on_off(getter());
    };
}

Check whole_number(int low, int high, const QString& meaning, std::function<int()> getter) {
    return [low, high, meaning, getter = std::move(getter)](const QString& value) -> std::optional<QString> {
        bool ok = false;
        const long long number = value.trimmed().toLongLong(&ok);
        if (ok && number >= low && number <= high) return std::nullopt;
        return QStringLiteral("it must be %1 from %2 to %3; %4 is used").arg(meaning).arg(low).arg(high).arg(getter());
    };
}

Check decimal(double low, double high, std::function<double()> getter) {
    return [low, high, getter = std::move(getter)](const QString& value) -> std::optional<QString> {
        bool ok = false;
        const double number = value.trimmed().toDouble(&ok);
        if (ok && number >= low && number <= high) return std::nullopt;
        return QStringLiteral("it must be a number from %1 to %2; %3 is used").arg(low).arg(high).arg(getter());
    };
}

// Empty lets the running profile decide.
std::optional<QString> profile_flag(const QString& value) {
    if (is_one_of(value.trimmed(), {"", "0", "1"})) return std::nullopt;
    return QStringLiteral("it must be 0 (off), 1 (on) or empty (as the profile has it); the profile decides");
}

Check choice(std::initializer_list<const char*> choices, const QString& used) {
    QStringList names;
    for (const char* name : choices) names << QLatin1String(name);
    return [names, used](const QString& value) -> std::optional<QString> {
        if (names.contains(value)) return std::nullopt;
        return QStringLiteral("it must be one of %1; %2").arg(names.join(QStringLiteral(", ")), used);
    };
}

std::optional<QString> port(const QString& value) {
    bool ok = false;
    const long long number = value.trimmed().toLongLong(&ok);
    if (ok && number >= 1 && number <= 65535) return std::nullopt;
    if (ok)
        return QStringLiteral(
            "it must be a port number from 1 to 65535; the web server cannot start until it is mended");
    return QStringLiteral("it must be a port number from 1 to 65535; port %1 is used")
        .arg(get_www_server_port_number());
}

std::optional<QString> profile(const QString& value) {
    if (is_one_of(value.trimmed(), {"0", "1"})) return std::nullopt;
    return QStringLiteral("it must be 0 (visual) or 1 (photo); %1 is used").arg(get_profile());
}

std::optional<QString> geometry(const QString& value) {
    const QStringList pieces = value.split(QLatin1Char(','));
    const bool valid = pieces.size() == 4 && std::all_of(pieces.begin(), pieces.end(), [](const QString& piece) {
                           bool ok = false;
                           piece.trimmed().toInt(&ok);
                           return ok;
                       });
    if (valid) return std::nullopt;
    const auto [x, y, width, height] = get_window_geometry();
    return QStringLiteral("it must be x,y,width,height; %1,%2,%3,%4 is used").arg(x).arg(y).arg(width).arg(height);
}

std::optional<QString> save_format(const QString& value) {
    if (normalized_image_save_format(value)) return std::nullopt;
    return QStringLiteral("it must be jpg, png or tiff; images are saved as jpg");
}

const QHash<QString, Check>& checks() {
    static const QHash<QString, Check> table{
        {QStringLiteral("www_dedicated_folder"), flag(get_www_use_dedicated_folder)},
        {QStringLiteral("window_maximized"), flag(get_window_maximized)},
        {QStringLiteral("full_screen"), flag(get_full_screen_active)},
        {QStringLiteral("use_master_dark"), flag(get_use_master_dark)},
        {QStringLiteral("use_master_flat"), flag(get_use_master_flat)},
        {QStringLiteral("use_hot_pixel_remover"), flag(get_hot_pixel_remover)},
        {QStringLiteral("night_mode"), flag(get_night_mode_active)},
        {QStringLiteral("save_on_stop"), flag(get_save_on_stop)},
        {QStringLiteral("save_linear_fits"), flag(get_save_linear_fits)},
        {QStringLiteral("background_extraction"), flag(get_background_extraction)},
        {QStringLiteral("save_extracted_fits"), flag(get_save_extracted_fits)},
        {QStringLiteral("send_stats"), flag(get_send_stats_active)},
        {QStringLiteral("quality_gate"), profile_flag},
        {QStringLiteral("quality_fwhm_factor"), decimal(1, 10, get_quality_fwhm_factor)},
        {QStringLiteral("quality_star_fraction"), decimal(0, 1, get_quality_star_fraction)},
        {QStringLiteral("quality_background_factor"), decimal(1, 100, get_quality_background_factor)},
        {QStringLiteral("pixel_size_um"), decimal(0, 100, get_pixel_size_um)},
        {QStringLiteral("focal_length_mm"), decimal(0, 100000, get_focal_length_mm)},
        {QStringLiteral("www_server_port"), port},
        {QStringLiteral("window_geometry"), geometry},
        {QStringLiteral("image_save_format"), save_format},
        {QStringLiteral("profile"), profile},
        {QStringLiteral("preserved_mem"), whole_number(0, 3, QStringLiteral("a number"), get_preserved_mem)},
        {QStringLiteral("background_degree"), whole_number(1, 4, QStringLiteral("a number"), get_background_degree)},
        {QStringLiteral("alignment_minimum_match_count"),
         whole_number(1, 1000, QStringLiteral("a number"), get_minimum_match_count)},
        {QStringLiteral("log_level"),
         choice({"DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"}, QStringLiteral("INFO is used"))},
        {QStringLiteral("bayer_pattern"),
         choice({"AUTO", "GRBG", "RGGB", "GBRG", "BGGR"},
                QStringLiteral("colour frames cannot be debayered until it is mended"))},
    };
    return table;
}

// Number of single-letter edits between two short texts.
int edit_distance(const QString& a, const QString& b) {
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
std::optional<QString> meant_key(const QString& key, const QStringList& known_keys) {
    std::optional<QString> best;
    int best_distance = 4;
    for (const QString& known : known_keys) {
        const int distance = key.size() >= 4 && known.startsWith(key) ? 1 : edit_distance(key, known);
        if (distance < best_distance) {
            best = known;
            best_distance = distance;
        }
    }
    return best;
}

}  // namespace

QStringList setting_mistakes(const std::vector<std::pair<QString, QString>>& settings, const QStringList& known_keys,
                             const QString& file) {
    QStringList mistakes;
    for (const auto& [key, value] : settings) {
        const QString head = QStringLiteral("Setting %1 = '%2' in %3: ").arg(key, value, file);
        if (!known_keys.contains(key)) {
            const auto meant = meant_key(key, known_keys);
            mistakes << head + QStringLiteral("unknown key, ignored (and kept in the file)") +
                            (meant ? QStringLiteral("; did you mean %1?").arg(*meant) : QString());
            continue;
        }
        const auto check = checks().constFind(key);
        if (check == checks().constEnd()) continue;
        if (const auto consequence = (*check)(value)) mistakes << head + *consequence;
    }
    return mistakes;
}

}  // namespace nightloom::config
