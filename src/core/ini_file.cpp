/*
 * Reads INI text into an ordered list of sections and writes such a list back as text. parse
 * splits the bytes into lines, decodes each one by itself and tests it as blank or comment,
 * continuation, header and option, in that order. The current section and the last value are held
 * as pointers into the document's vectors, so they are good only until the next element is added
 * there. A problem ends the parse through fail, and the caller gets no partial document.
 */
#include "ini_file.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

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
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode only prepares the conversion; storing the result in a QString runs it, so hasError
    // has to be asked afterwards.
    QString line = decoder.decode(bytes);
    is_utf8 = !decoder.hasError();
    return line;
}

}  // namespace

// The comparison is exact, so a key that came from parse is found only by its lower-case form. The
// pointer is good until entries next changes.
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

IniDocument IniDocument::parse(const QString& text, const QString& source) { return parse(text.toUtf8(), source); }

IniDocument IniDocument::parse(const QByteArray& bytes, const QString& source) {
    static const QRegularExpression header(QStringLiteral(R"(^\[([^\]]+)\]$)"));
    // The key cannot contain '=' or ':', so the first of them divides the line: "url: a=b" gives
    // the key "url" and the value "a=b".
    static const QRegularExpression option(QStringLiteral(R"(^([^=:\s][^=:]*?)\s*[=:]\s*(.*?)$)"));

    IniDocument document;
    IniSection* current = nullptr;
    QString* last_value = nullptr;
    QString last_key;
    qsizetype last_indent = 0;
    const QList<QByteArray> lines = bytes.split('\n');
    for (int index = 0; index < lines.size(); ++index) {
        const int line_number = index + 1;
        bool is_utf8 = true;
        QString line = decoded_line(lines[index], is_utf8);
        const QString stripped = line.trimmed();
        const qsizetype indent = stripped.isEmpty() ? 0 : line.indexOf(stripped.front());
        // Comment lines are skipped whatever their bytes; anything else must be text we can keep.
        const bool comment = stripped.startsWith(QLatin1Char('#')) || stripped.startsWith(QLatin1Char(';'));
        // last_value is left alone here, so a value goes on after a blank or comment line: "a =
        // 1", an empty line and "  b" give "1\nb".
        if (stripped.isEmpty() || comment) continue;
        // A line indented deeper than the key above continues its value; any other indented
        // line is read as if it were not indented, as common INI readers do.
        const bool continuation = last_value && indent > last_indent;
        if (!is_utf8) {
            const QString key = continuation ? last_key : stripped.section(QRegularExpression(QStringLiteral("[=:]")), 0, 0).trimmed().toLower();
            fail(QStringLiteral("File '%1', line %2: the value of '%3' holds bytes that are not UTF-8 text; "
                                "write the file in UTF-8")
                     .arg(source).arg(line_number).arg(key));
        }
        if (continuation) {
            *last_value += QLatin1Char('\n') + stripped;
            continue;
        }
        // From here on the line starts something new. Clearing the pointer keeps an indented line
        // after a header from joining the previous section's value, and leaves no old pointer
        // behind when entries grows.
        last_value = nullptr;
        // Headers are tried before options because "[a=b]" would also match the option pattern,
        // with the key "[a".
        if (const auto match = header.match(stripped); match.hasMatch()) {
            const QString name = match.captured(1);
            if (document.section(name))
                fail(QStringLiteral("While reading from '%1' [line %2]: section '%3' already exists")
                         .arg(source).arg(line_number, 2).arg(name));
            current = &document.add_section(name);
            continue;
        }
        if (!current)
            fail(QStringLiteral("File contains no section headers.\n") + located(source, line_number, line));
        const auto match = option.match(stripped);
        if (!match.hasMatch())
            fail(QStringLiteral("Source contains parsing errors: '%1'\n\t[line %2]: '%3'")
                     .arg(source).arg(line_number, 2).arg(line));
        const QString key = match.captured(1).trimmed().toLower();
        // Keys are folded before this test, so "Port" and "port" in one section count as
        // duplicates.
        if (current->find(key))
            fail(QStringLiteral("While reading from '%1' [line %2]: option '%3' in section '%4' already exists")
                     .arg(source).arg(line_number, 2).arg(key, current->name));
        current->entries.emplace_back(key, match.captured(2));
        last_value = &current->entries.back().second;
        last_key = key;
        last_indent = indent;
    }
    return document;
}

QString IniDocument::to_text() const {
    QString text;
    for (const auto& section : _sections) {
        text += QLatin1Char('[') + section.name + QStringLiteral("]\n");
        for (const auto& [key, value] : section.entries) {
            QString written = value;
            // The tab gives each further line an indent of 1 against the key's 0, which parse
            // needs to read it as a continuation.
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

// Growing the vector can move the sections, so pointers and references taken earlier must be
// fetched again. Duplicate names are not checked here; parse does that before it calls.
IniSection& IniDocument::add_section(const QString& name) {
    _sections.push_back(IniSection{name, {}});
    return _sections.back();
}

}  // namespace nightloom
