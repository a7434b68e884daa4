/*
 * Writes the sample file as one string: the introduction, which ends by opening [main], then for
 * each table row its help as wrapped comment lines and a line that sets the key. A heading goes in
 * wherever the section differs from the row before. Apart from the introduction, the words come
 * from the settings table, whose order is kept.
 */
#include "settings_sample.h"

#include "setting_table.h"

#include <QStringList>

#include <optional>

namespace nightloom::config {

namespace {

constexpr int LINE_WIDTH = 95;

const char* const INTRODUCTION =
    "# Nightloom settings: copy this file to ~/.nightloom.cfg and edit it.\n"
    "#\n"
    "# The desktop program writes this file from its preferences window; on a computer without a\n"
    "# screen (nightloom-cli run) you write it yourself. Lines starting with \"#\" or \";\" are comments:\n"
    "# Nightloom keeps them, and any key it does not know, when it saves the file, and it rewrites\n"
    "# the file only when a setting changed. A key it does not know, or a value it cannot use, is\n"
    "# named in a warning at start-up. \"~\" stands for your home folder in the paths below.\n"
    "\n"
    "[main]\n";

// The text as comment lines of at most LINE_WIDTH characters, broken between words.
QString as_comment(const QString& text) {
    QString lines;
    QString line = QStringLiteral("#");
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The added 1 is the space before the word: after 90 characters a word of four still fits,
        // one of five moves on. A word too long for any line gets its own, since a bare "#" is
        // never flushed.
        if (line.size() > 1 && line.size() + 1 + word.size() > LINE_WIDTH) {
            lines += line + QLatin1Char('\n');
            line = QStringLiteral("#");
        }
        line += QLatin1Char(' ') + word;
    }
    return lines + line + QLatin1Char('\n');
}

QString heading(SettingSection section) {
    QString line = QStringLiteral("# --- %1 ").arg(section_title(section));
    // Pads with dashes up to LINE_WIDTH; a longer title would not be cut.
    return line.leftJustified(LINE_WIDTH, QLatin1Char('-')) + QLatin1Char('\n');
}

}  // namespace

QString settings_sample_text() {
    QString text = QLatin1String(INTRODUCTION);
    // Empty at first, and so unequal to any section: the first row gets its heading too.
    std::optional<SettingSection> section;
    for (const SettingInfo& setting : setting_table()) {
        if (setting.section != section) {
            section = setting.section;
            text += QLatin1Char('\n') + heading(setting.section);
        }
        QString help = setting.help;
        // Differs only for paths, where copying the example would otherwise hide the real default.
        if (setting.example != setting.default_text)
            help += setting.default_text.isEmpty() ? QStringLiteral(" Default: empty.")
                                                   : QStringLiteral(" Default: %1.").arg(setting.default_text);
        text += as_comment(help);
        text += setting.example.isEmpty() ? setting.key + QStringLiteral(" =\n")
                                          : QStringLiteral("%1 = %2\n").arg(setting.key, setting.example);
    }
    return text;
}

}  // namespace nightloom::config
