#pragma once
// INI-style text: "[section]" headers, "key = value" or "key: value" lines, "#" and ";"
// comment lines, continuation lines indented deeper than their key. Keys and headers may be
// indented. Keys are folded to lower case, values stripped. The file must be UTF-8 text.
// Sections and keys keep the order in which they were first seen.

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <utility>
#include <vector>

namespace nightloom {

class IniParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IniSection {
    QString name;
    std::vector<std::pair<QString, QString>> entries;

    const QString* find(const QString& key) const;
    void set(const QString& key, const QString& value);
    bool remove(const QString& key);
};

class IniDocument {
public:
    // Throws IniParseError describing the problem and where it is; source names the file.
    // Bytes that are not UTF-8 are refused, naming the line and its key.
    static IniDocument parse(const QByteArray& bytes, const QString& source);
    static IniDocument parse(const QString& text, const QString& source);
    QString to_text() const;

    IniSection* section(const QString& name);
    const IniSection* section(const QString& name) const;
    IniSection& add_section(const QString& name);

private:
    std::vector<IniSection> _sections;
};

}  // namespace nightloom
