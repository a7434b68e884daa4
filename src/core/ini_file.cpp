/*
 * Reads INI text into sections and entries and writes it back with the untouched lines unchanged.
 * parse() keeps the raw lines and notes which of them each entry spans; set() and add_section()
 * change memory only, and what they add has no line in the text. to_bytes() merges the two: it
 * copies the raw lines, replaces the entries whose value changed and puts the additions in place.
 */
#include "ini_file.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace nightloom {

namespace {

QString located(const QString& source, int line_number, const QString& line) {
    return QStringLiteral("file: '%1', line: %2\n'%3'").arg(source).arg(line_number).arg(line);
}

[[noreturn]] void fail(const QString& text) { throw IniParseError(text.toStdString()); }

// One line of the file without its line end; is_utf8 turns false on bytes that are not UTF-8.
QString decoded_line(QByteArray bytes, bool& is_utf8) {
    if (bytes.endsWith('\r')) bytes.chop(1);
    // Stateless makes a character cut off at the end of the line count as an error instead of
    // waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString line = decoder.decode(bytes);
    is_utf8 = !decoder.hasError();
    return line;
}

QByteArray entry_text(const IniEntry& entry) {
    QString written = entry.value;
    // The tab indents each further line deeper than the key, which is how parse() knows a
    // continuation: the value "a\nb" comes back whole.
    written.replace(QLatin1Char('\n'), QStringLiteral("\n\t"));
    return (entry.key + QStringLiteral(" = ") + written).toUtf8();
}

// The entries of a section that the text read does not hold yet.
void append_added_entries(std::vector<QByteArray>& lines, const IniSection& section) {
    for (const IniEntry& entry : section.entries())
        if (entry.first_line < 0) lines.push_back(entry_text(entry));
}

}  // namespace

// The match is exact, and parse() stores keys in lower case, so keys from a file must be asked for
// in lower case. The result points at the stored value, not at a copy; null means absent.
const QString* IniSection::find(const QString& key) const {
    const auto it = _index.constFind(key);
    return it == _index.constEnd() ? nullptr : &_entries[*it].value;
}

void IniSection::set(const QString& key, const QString& value) {
    // An existing entry keeps its line numbers, which tell to_bytes() what to replace. A new one
    // gets -1, for no line in the text.
    if (const auto it = _index.constFind(key); it != _index.constEnd())
        _entries[*it].value = value;
    else
        _add(IniEntry{key, value, -1, -1, QString()});
}

IniEntry& IniSection::_add(IniEntry entry) {
    // The size before the push is the position of the new entry, so this must come first. Callers
    // have to rule out a duplicate key, which would turn the index away from the older entry.
    _index.insert(entry.key, _entries.size());
    _entries.push_back(std::move(entry));
    return _entries.back();
}

IniDocument IniDocument::parse(const QString& text, const QString& source) { return parse(text.toUtf8(), source); }

IniDocument IniDocument::parse(const QByteArray& bytes, const QString& source) {
    static const QRegularExpression header(QStringLiteral(R"(^\[([^\]]+)\]$)"));
    // The key ends at the first "=" or ":", so "a = b=c" gives the key "a" and the value "b=c".
    // The value may be empty, the key may not.
    static const QRegularExpression option(QStringLiteral(R"(^([^=:\s][^=:]*?)\s*[=:]\s*(.*?)$)"));
    static const QRegularExpression separator(QStringLiteral("[=:]"));

    IniDocument document;
    const QList<QByteArray> lines = bytes.split('\n');
    document._lines.assign(lines.begin(), lines.end());
    IniSection* current = nullptr;
    IniEntry* last_entry = nullptr;
    qsizetype last_indent = 0;
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
        const int line_number = index + 1;
        bool is_utf8 = true;
        QString line = decoded_line(lines[index], is_utf8);
        const QString stripped = line.trimmed();
        const qsizetype indent = stripped.isEmpty() ? 0 : line.indexOf(stripped.front());
        // Comment lines are skipped whatever their bytes; anything else must be text we can keep.
        const bool comment = stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';'));
        // last_entry stays set here, so a value can go on after a blank or comment line.
        if (stripped.isEmpty() || comment) continue;
        // A line indented deeper than the key above continues its value; any other indented
        // line is read as if it were not indented, as common INI readers do.
        const bool continuation = last_entry && indent > last_indent;
        if (!is_utf8) {
            const QString key = continuation ? last_entry->key : stripped.section(separator, 0, 0).trimmed().toLower();
            fail(QStringLiteral("File '%1', line %2: the value of '%3' holds bytes that are not UTF-8 text; "
                                "write the file in UTF-8")
                     .arg(source)
                     .arg(line_number)
                     .arg(key));
        }
        if (continuation) {
            last_entry->value += QLatin1Char('\n') + stripped;
            // Kept level with value, so that text read over several lines does not pass for a
            // later change.
            last_entry->read_value = last_entry->value;
            last_entry->last_line = index;
            continue;
        }
        // Without this, an indented line after a new header would be added to the last value of
        // the section before it.
        last_entry = nullptr;
        if (const auto match = header.match(stripped); match.hasMatch()) {
            const QString name = match.captured(1);
            if (document.section(name))
                fail(QStringLiteral("While reading from '%1' [line %2]: section '%3' already exists")
                         .arg(source)
                         .arg(line_number, 2)
                         .arg(name));
            document._section_index.insert(name, document._sections.size());
            document._sections.emplace_back(name, index);
            current = &document._sections.back();
            continue;
        }
        if (!current) fail(QStringLiteral("File contains no section headers.\n") + located(source, line_number, line));
        const auto match = option.match(stripped);
        if (!match.hasMatch())
            fail(QStringLiteral("Source contains parsing errors: '%1'\n\t[line %2]: '%3'")
                     .arg(source)
                     .arg(line_number, 2)
                     .arg(line));
        // Keys are folded to lower case, so "Lang" and "lang" in one section count as duplicates;
        // section names keep their case.
        const QString key = match.captured(1).trimmed().toLower();
        if (current->find(key))
            fail(QStringLiteral("While reading from '%1' [line %2]: option '%3' in section '%4' already exists")
                     .arg(source)
                     .arg(line_number, 2)
                     .arg(key, current->name()));
        const QString value = match.captured(2);
        last_entry = &current->_add(IniEntry{key, value, index, index, value});
        last_indent = indent;
    }
    return document;
}

QByteArray IniDocument::to_bytes() const {
    const int line_count = static_cast<int>(_lines.size());
    // For each line read: the entry that starts there, and the section whose added entries
    // follow it (after its last entry read, or its header).
    std::vector<const IniEntry*> starts(line_count, nullptr);
    std::vector<const IniSection*> followed_by(line_count, nullptr);
    for (const IniSection& section : _sections) {
        if (section.header_line() < 0) continue;
        int anchor = section.header_line();
        for (const IniEntry& entry : section.entries()) {
            if (entry.first_line < 0) continue;
            starts[entry.first_line] = &entry;
            anchor = std::max(anchor, entry.last_line);
        }
        followed_by[anchor] = &section;
    }
    std::vector<QByteArray> lines;
    lines.reserve(_lines.size());
    for (int index = 0; index < line_count; ++index) {
        if (const IniEntry* entry = starts[index]; entry && entry->changed_since_read()) {
            lines.push_back(entry_text(*entry));
            // Jumps over the old lines of the value. The lookup in followed_by below relies on it,
            // since an anchor is the last line of an entry, not its first.
            index = entry->last_line;
        } else {
            lines.push_back(_lines[index]);
        }
        if (followed_by[index]) append_added_entries(lines, *followed_by[index]);
    }
    // Splitting empty bytes yields one empty line, which would otherwise put a blank line above
    // the first added section.
    if (lines.size() == 1 && lines.front().isEmpty()) lines.clear();  // an empty file
    for (const IniSection& section : _sections) {
        // Sections that were not read have no header line to anchor to, so they go at the end.
        if (section.header_line() >= 0) continue;
        lines.push_back('[' + section.name().toUtf8() + ']');
        append_added_entries(lines, section);
        lines.emplace_back();
        lines.emplace_back();
    }
    QByteArray text;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Line breaks go between lines only, the reverse of the split in parse(), so an unchanged
        // document gives back the bytes it was read from.
        if (index > 0) text += '\n';
        text += lines[index];
    }
    return text;
}

IniSection* IniDocument::section(const QString& name) {
    const auto it = _section_index.constFind(name);
    return it == _section_index.constEnd() ? nullptr : &_sections[*it];
}

const IniSection* IniDocument::section(const QString& name) const {
    // The overload called here only looks up and changes nothing, so dropping const has no effect
    // on the document.
    return const_cast<IniDocument*>(this)->section(name);
}

// Does not check for an existing section of that name: look it up with section() first, or the
// index will lead to the new, empty one.
IniSection& IniDocument::add_section(const QString& name) {
    _section_index.insert(name, _sections.size());
    _sections.emplace_back(name);
    return _sections.back();
}

}  // namespace nightloom
