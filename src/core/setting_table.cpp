/*
 * Turns the settings list into a table of uniform rows, built once on first use, and answers
 * look-ups in it. The templates example_of and range_of pick out what only some kinds have, so
 * that the row macro can treat the kinds alike. find_setting hands out pointers into that table.
 */
#include "setting_table.h"

#include <type_traits>

namespace nightloom::config {

namespace {

template <typename Kind>
QString example_of(const Kind& kind) {
    // if constexpr drops this line for other kinds, which therefore need no example member.
    if constexpr (std::is_same_v<Kind, Path>) return kind.example;
    return text_of_value(kind.default_value());
}

template <typename Kind>
std::optional<std::pair<double, double>> range_of(const Kind& kind) {
    if constexpr (std::is_same_v<Kind, WholeNumber> || std::is_same_v<Kind, Decimal>)
        return std::pair<double, double>(kind.low, kind.high);
    return std::nullopt;
}

}  // namespace

const std::vector<SettingInfo>& setting_table() {
// The rows in the list have no commas between them, so each expansion must end with one. The
// lambda captures nothing, which lets it become a plain function pointer; it evaluates the kind
// expression afresh at each call.
#define NIGHTLOOM_DESCRIBE(key, kind, section, getter, setter, help)         \
    SettingInfo{QStringLiteral(#key), SettingSection::section,               \
                QStringLiteral(help), text_of_value((kind).default_value()), \
                example_of(kind),     (kind).values(),                       \
                range_of(kind),       [](const QString& text) { return (kind).mistake(text); }},
    static const std::vector<SettingInfo> table{NIGHTLOOM_SETTINGS(NIGHTLOOM_DESCRIBE)};
#undef NIGHTLOOM_DESCRIBE
    return table;
}

// The match is exact and case-sensitive: Lang does not find lang.
const SettingInfo* find_setting(const QString& key) {
    for (const SettingInfo& setting : setting_table())
        if (setting.key == key) return &setting;
    return nullptr;
}

QString section_title(SettingSection section) {
    switch (section) {
        case SettingSection::folders: return QStringLiteral("Folders");
        case SettingSection::session: return QStringLiteral("Session and stacking");
        case SettingSection::quality: return QStringLiteral("Frame quality");
        case SettingSection::calibration: return QStringLiteral("Calibration and colour");
        case SettingSection::server: return QStringLiteral("Web server");
        case SettingSection::program: return QStringLiteral("Program");
        case SettingSection::window: return QStringLiteral("Window");
    }
    return {};
}

}  // namespace nightloom::config
