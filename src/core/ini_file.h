#pragma once
// INI-style text: "[section]" headers, "key = value" or "key: value" lines, "#" and ";"
// comment lines, continuation lines indented deeper than their key. Keys and headers may be
// indented. Keys are folded to lower case, values stripped. The file must be UTF-8 text.
// Sections and keys keep the order in which they were first seen.
//
// A document read from a file keeps that file's lines: writing it back gives the same bytes,
// comments, blank lines and keys nobody asked about included, with only the values that were
// changed rewritten in place and the keys that were added put at the end of their section.
// Reading and writing take time in proportion to the size of the text.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <stdexcept>
#include <vector>

namespace nightloom {

class IniParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IniEntry {
    QString key;
    QString value;
    // Where the entry stands in the text it was read from (-1: added since), and its value then.
    int first_line = -1;
    int last_line = -1;
    QString read_value;

    bool changed_since_read() const { return first_line < 0 || value != read_value; }
};

class IniSection {
public:
    explicit IniSection(QString name, int header_line = -1) : _name(std::move(name)), _header_line(header_line) {}

    const QString& name() const { return _name; }
    int header_line() const { return _header_line; }
    const std::vector<IniEntry>& entries() const { return _entries; }

    const QString* find(const QString& key) const;
    void set(const QString& key, const QString& value);

private:
    friend class IniDocument;
    IniEntry& _add(IniEntry entry);

    QString _name;
    int _header_line;
    std::vector<IniEntry> _entries;
    QHash<QString, std::size_t> _index;
};

class IniDocument {
public:
    // Throws IniParseError describing the problem and where it is; source names the file.
    // Bytes that are not UTF-8 are refused, naming the line and its key.
    static IniDocument parse(const QByteArray& bytes, const QString& source);
    static IniDocument parse(const QString& text, const QString& source);
    QByteArray to_bytes() const;

    IniSection* section(const QString& name);
    const IniSection* section(const QString& name) const;
    IniSection& add_section(const QString& name);

private:
    std::vector<IniSection> _sections;
    QHash<QString, std::size_t> _section_index;
    std::vector<QByteArray> _lines;  // the text read, line by line, without line feeds
};

}  // namespace nightloom
