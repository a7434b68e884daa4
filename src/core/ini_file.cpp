#include "ini_file.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace nightloom {

namespace {

QString located(const QString& source, int line_number, const QString& line) {
    return QStringLiteral("file: '%1', line: %2\n'%3'").arg(source).arg(line_number).arg(line);
}

[[noreturn]] void fail(const QString& text) { throw IniParseError(text.toStdString()); }

}  // namespace

const QString* IniSection::find(const QString& key) const {
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == key; });
    return it == entries.end() ? nullptr : &it->second;
}

void IniSection::set(const QString& key, const QString& value) {
    for (auto& entry : entries) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    entries.emplace_back(key, value);
}

bool IniSection::remove(const QString& key) {
    return std::erase_if(entries, [&](const auto& e) { return e.first == key; }) > 0;
}

IniDocument IniDocument::parse(const QString& text, const QString& source) {
    static const QRegularExpression header(QStringLiteral(R"(^\[([^\]]+)\]\s*$)"));
    static const QRegularExpression option(QStringLiteral(R"(^([^=:\s][^=:]*?)\s*[=:]\s*(.*?)\s*$)"));

    IniDocument document;
    IniSection* current = nullptr;
    QString* last_value = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        QString line = lines[index];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const int line_number = index + 1;
        const QString stripped = line.trimmed();
        if (stripped.isEmpty() || stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';')))
            continue;
        if (last_value && (line.front().isSpace())) {
            *last_value += QLatin1Char('\n') + stripped;
            continue;
        }
        last_value = nullptr;
        if (const auto match = header.match(line); match.hasMatch()) {
            const QString name = match.captured(1);
            if (document.section(name))
                fail(QStringLiteral("While reading from '%1' [line %2]: section '%3' already exists")
                         .arg(source).arg(line_number, 2).arg(name));
            current = &document.add_section(name);
            continue;
        }
        if (!current)
            fail(QStringLiteral("File contains no section headers.\n") + located(source, line_number, line));
        const auto match = option.match(line);
        if (!match.hasMatch())
            fail(QStringLiteral("Source contains parsing errors: '%1'\n\t[line %2]: '%3'")
                     .arg(source).arg(line_number, 2).arg(line));
        const QString key = match.captured(1).trimmed().toLower();
        if (current->find(key))
            fail(QStringLiteral("While reading from '%1' [line %2]: option '%3' in section '%4' already exists")
                     .arg(source).arg(line_number, 2).arg(key, current->name));
        current->entries.emplace_back(key, match.captured(2));
        last_value = &current->entries.back().second;
    }
    return document;
}

QString IniDocument::to_text() const {
    QString text;
    for (const auto& section : _sections) {
        text += QLatin1Char('[') + section.name + QStringLiteral("]\n");
        for (const auto& [key, value] : section.entries) {
            QString written = value;
            written.replace(QLatin1Char('\n'), QStringLiteral("\n\t"));
            text += key + QStringLiteral(" = ") + written + QLatin1Char('\n');
        }
        text += QLatin1Char('\n');
    }
    return text;
}

IniSection* IniDocument::section(const QString& name) {
    const auto it = std::find_if(_sections.begin(), _sections.end(), [&](const auto& s) { return s.name == name; });
    return it == _sections.end() ? nullptr : &*it;
}

const IniSection* IniDocument::section(const QString& name) const {
    return const_cast<IniDocument*>(this)->section(name);
}

IniSection& IniDocument::add_section(const QString& name) {
    _sections.push_back(IniSection{name, {}});
    return _sections.back();
}

}  // namespace nightloom
