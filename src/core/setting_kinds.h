#pragma once
// The kinds of value a setting can hold. A kind knows its default, the values it accepts, how
// the stored text reads as the getter's type and how a setter's argument is stored, and what
// the program does with a text it cannot use. The settings table gives each key one kind.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <variant>

namespace nightloom::config {

// A default (and a setter's value) is a number or a text; a number never equals a text, so a
// setter whose value arrives as text always stores it while the key is absent with a numeric
// default. The file then keeps what the user chose even if the default changes later.
using Value = std::variant<long long, QString>;

QString text_of_value(const Value& value);

// Reading a stored text: a whole number (blanks and a sign allowed), saturated into the int
// range so that a range check still sees huge numbers as out of range.
std::optional<int> whole_number_of(const QString& text);

// What the program does instead with a text it cannot use, or nothing when the text is fine.
using Mistake = std::optional<QString>;

// A folder or file path; "~" and "~/..." are the home folder, as in a shell. The example
// stands in the sample settings file, where an empty default would tell nothing.
struct Path {
    using value_type = QString;
    using argument_type = const QString&;
    explicit Path(const char* example = "") : example(QLatin1String(example)) {}
    QString example;
    Value default_value() const { return QString(); }
    value_type read(const QString& text) const;
    Value write(argument_type path) const { return path; }
    Mistake mistake(const QString&) const { return std::nullopt; }
    QString values() const { return QStringLiteral("a path"); }
};

// 1 on, 0 off. A text that is not a whole number reads as the default; strict flags read as on
// only the exact text "1" (the calibration switches, which must never turn on by accident).
struct Flag {
    using value_type = bool;
    using argument_type = bool;
    explicit Flag(bool on, bool strict = false) : on(on), strict(strict) {}
    bool on;
    bool strict;
    Value default_value() const { return on ? 1LL : 0LL; }
    value_type read(const QString& text) const;
    Value write(bool value) const { return value ? QStringLiteral("1") : QStringLiteral("0"); }
    Mistake mistake(const QString& text) const;
    QString values() const { return QStringLiteral("0 (off) or 1 (on)"); }
};

// A flag that may also be left empty for the running profile to decide.
struct ProfileFlag {
    using value_type = std::optional<bool>;
    using argument_type = std::optional<bool>;
    Value default_value() const { return QString(); }
    value_type read(const QString& text) const;
    Value write(std::optional<bool> value) const;
    Mistake mistake(const QString& text) const;
    QString values() const { return QStringLiteral("0 (off), 1 (on) or empty (as the profile has it)"); }
};

// A whole number in a range; outside it the nearest end is used, a text that is no number
// gives the default. Named values (the profile's "visual", "photo") are shown for 0, 1, ...
// Some setters hand their number over as text (see Value), which `stored_as_text` says.
struct WholeNumber {
    using value_type = int;
    using argument_type = int;
    WholeNumber(int fallback, int low, int high, bool stored_as_text = false, const char* names = "")
        : fallback(fallback),
          low(low),
          high(high),
          stored_as_text(stored_as_text),
          names(QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {}
    int fallback, low, high;
    bool stored_as_text;
    QStringList names;
    Value default_value() const { return static_cast<long long>(fallback); }
    value_type read(const QString& text) const;
    Value write(int value) const;
    Mistake mistake(const QString& text) const;
    QString values() const;
};

// A finite decimal number in a range; outside it the nearest end is used.
struct Decimal {
    using value_type = double;
    using argument_type = double;
    Decimal(double fallback, double low, double high) : fallback(fallback), low(low), high(high) {}
    double fallback, low, high;
    Value default_value() const { return QString::number(fallback); }
    value_type read(const QString& text) const;
    Value write(double value) const { return QString::number(value); }
    Mistake mistake(const QString& text) const;
    QString values() const;
};

// The web server's port. A number out of range is kept as it is, for the server to refuse
// with its own message rather than to listen quietly somewhere the user did not say.
struct Port {
    using value_type = int;
    using argument_type = int;
    Value default_value() const { return QStringLiteral("8000"); }
    value_type read(const QString& text) const { return whole_number_of(text).value_or(8000); }
    Value write(int port) const { return static_cast<long long>(port); }
    Mistake mistake(const QString& text) const;
    QString values() const { return QStringLiteral("1 to 65535"); }
};

// One of a few names, read as stored; `consequence` says what a name not among them does.
struct Choice {
    using value_type = QString;
    using argument_type = const QString&;
    Choice(const char* names, const char* consequence)
        : names(QString::fromLatin1(names).split(QLatin1Char(' '), Qt::SkipEmptyParts)),
          consequence(QLatin1String(consequence)) {}
    QStringList names;  // the first is the default
    QString consequence;
    Value default_value() const { return names.front(); }
    value_type read(const QString& text) const { return text; }
    Value write(const QString& name) const { return name; }
    Mistake mistake(const QString& text) const;
    QString values() const { return names.join(QStringLiteral(", ")); }
};

// The log level; the program itself only switches between detailed (DEBUG) and normal logs.
struct LogLevel {
    using value_type = bool;
    using argument_type = bool;
    Value default_value() const { return QStringLiteral("INFO"); }
    value_type read(const QString& text) const { return text == QLatin1String("DEBUG"); }
    Value write(bool debug) const { return debug ? QStringLiteral("DEBUG") : QStringLiteral("INFO"); }
    Mistake mistake(const QString& text) const;
    QString values() const { return QStringLiteral("DEBUG, INFO, WARNING, ERROR, CRITICAL"); }
};

// The pictures' format code, as stored; any common spelling of a format we write is good.
struct SaveFormat {
    using value_type = QString;
    using argument_type = const QString&;
    Value default_value() const { return QStringLiteral("jpg"); }
    value_type read(const QString& text) const { return text; }
    Value write(const QString& format) const { return format; }
    Mistake mistake(const QString& text) const;
    QString values() const { return QStringLiteral("jpg, png, tiff"); }
};

// x, y, width, height of the main window.
struct Geometry {
    using value_type = std::array<int, 4>;
    using argument_type = const std::array<int, 4>&;
    Value default_value() const;
    value_type read(const QString& text) const;
    Value write(const std::array<int, 4>& geometry) const;
    Mistake mistake(const QString& text) const;
    QString values() const { return QStringLiteral("x,y,width,height"); }
};

}  // namespace nightloom::config
