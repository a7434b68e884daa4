#pragma once
// INI-style text: "[section]" headers, "key = value" or "key: value" lines, "#" and ";"
// comment lines, indented continuation lines. Keys are folded to lower case, values stripped.
// Sections and keys keep the order in which they were first seen.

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
    static IniDocument parse(const QString& text, const QString& source);
    QString to_text() const;

    IniSection* section(const QString& name);
    const IniSection* section(const QString& name) const;
    IniSection& add_section(const QString& name);

private:
    std::vector<IniSection> _sections;
};

}  // namespace nightloom
