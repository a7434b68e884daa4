/*
 * Converts settings between stored text and typed values, and words the complaint for text that
 * does not fit. read returns a value whatever the text and leaves it to mistake to say what is
 * wrong; several mistake methods call read so that the message quotes the value really in force.
 * The numeric kinds share whole_number_of and finite_number_of for parsing.
 */
#include "setting_kinds.h"

#include "config.h"

#include <QDir>

#include <algorithm>
#include <cmath>
#include <limits>

namespace nightloom::config {

namespace {

QString on_off(bool on) { return on ? QStringLiteral("on (1)") : QStringLiteral("off (0)"); }

// Qt reads the words nan and inf as numbers; they are turned away here because std::clamp would
// let a NaN through the range check.
std::optional<double> finite_number_of(const QString& text) {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

// A short form of a limit for messages: 100000, not 1e+05.
QString figure(double number) { return QString::number(number, 'g', 12); }

// Must itself parse: Geometry::read uses the parsed result without a check when it falls back to
// this.
const QString DEFAULT_GEOMETRY = QStringLiteral("40,40,1280,660");

std::optional<std::array<int, 4>> parse_geometry(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(','));
    if (pieces.size() != 4) return std::nullopt;
    std::array<int, 4> geometry{};
    for (int i = 0; i < 4; ++i) {
        // One bad piece rejects the whole text, so 40,40,wide,660 gives nothing, not a half-filled
        // geometry. Blanks around a piece and negative numbers are accepted.
        const auto number = whole_number_of(pieces[i]);
        if (!number) return std::nullopt;
        geometry[i] = *number;
    }
    return geometry;
}

}  // namespace

QString text_of_value(const Value& value) {
    if (const auto* number = std::get_if<long long>(&value)) return QString::number(*number);
    return std::get<QString>(value);
}

std::optional<int> whole_number_of(const QString& text) {
    bool ok = false;
    const long long number = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    // 3000000000 comes back as 2147483647, not wrapped to a negative number. Text such as 12.5, or
    // digits beyond the 64-bit range, fails the conversion above and gives nothing.
    return static_cast<int>(
        std::clamp<long long>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString Path::read(const QString& text) const {
    if (text == QLatin1String("~")) return QDir::homePath();
    // mid(1) drops the tilde but keeps the slash, which homePath does not end with. Other forms
    // such as ~name stay as typed.
    if (text.startsWith(QLatin1String("~/"))) return QDir::homePath() + text.mid(1);
    return text;
}

bool Flag::read(const QString& text) const {
    if (strict) return text == QLatin1String("1");
    const auto number = whole_number_of(text);
    // A number other than 1 is off even when the default is on; the default serves only text that
    // is no number.
    return number ? *number == 1 : on;
}

Mistake Flag::mistake(const QString& text) const {
    const QString value = text.trimmed();
    if (value == QLatin1String("0") || value == QLatin1String("1")) return std::nullopt;
    return QStringLiteral("it must be 0 (off) or 1 (on); it is read as ") + on_off(read(text));
}

std::optional<bool> ProfileFlag::read(const QString& text) const {
    const auto number = whole_number_of(text);
    // 2 and yes both count as undecided, like an empty text, and leave the choice to the profile.
    if (!number || (*number != 0 && *number != 1)) return std::nullopt;
    return *number == 1;
}

Value ProfileFlag::write(std::optional<bool> value) const {
    if (!value) return QString();
    return *value ? QStringLiteral("1") : QStringLiteral("0");
}

Mistake ProfileFlag::mistake(const QString& text) const {
    const QString value = text.trimmed();
    if (value.isEmpty() || value == QLatin1String("0") || value == QLatin1String("1")) return std::nullopt;
    return QStringLiteral("it must be ") + values() + QStringLiteral("; the profile decides");
}

int WholeNumber::read(const QString& text) const {
    // With a range of 0 to 10 and a fallback of 5, 12 gives 10, -3 gives 0 and abc gives 5. low
    // must not exceed high, or std::clamp is undefined.
    return std::clamp(whole_number_of(text).value_or(fallback), low, high);
}

Value WholeNumber::write(int value) const {
    if (stored_as_text) return QString::number(value);
    return static_cast<long long>(value);
}

Mistake WholeNumber::mistake(const QString& text) const {
    const auto number = whole_number_of(text);
    if (number && *number >= low && *number <= high) return std::nullopt;
    return QStringLiteral("it must be %1; %2 is used").arg(values()).arg(read(text));
}

QString WholeNumber::values() const {
    if (names.isEmpty()) return QStringLiteral("a number from %1 to %2").arg(low).arg(high);
    QStringList named;
    // Names number upwards from low: with low 0, visual and photo give "0 (visual) or 1 (photo)".
    // high is not looked at here, so the list needs one name for each value in the range.
    for (int i = 0; i < names.size(); ++i) named << QStringLiteral("%1 (%2)").arg(low + i).arg(names[i]);
    const QString last = named.takeLast();
    return named.isEmpty() ? last : named.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

double Decimal::read(const QString& text) const {
    return std::clamp(finite_number_of(text).value_or(fallback), low, high);
}

Mistake Decimal::mistake(const QString& text) const {
    const auto number = finite_number_of(text);
    if (number && *number >= low && *number <= high) return std::nullopt;
    return QStringLiteral("it must be %1; %2 is used").arg(values(), figure(read(text)));
}

QString Decimal::values() const { return QStringLiteral("a number from %1 to %2").arg(figure(low), figure(high)); }

Mistake Port::mistake(const QString& text) const {
    const auto number = whole_number_of(text);
    if (number && *number >= 1 && *number <= 65535) return std::nullopt;
    // read keeps a number that is out of range, so 70000 gets the message about the server, while
    // abc is replaced by port 8000 and the message below says so.
    if (number)
        return QStringLiteral(
            "it must be a port number from 1 to 65535; the web server cannot start until it is mended");
    return QStringLiteral("it must be a port number from 1 to 65535; port %1 is used").arg(read(text));
}

Mistake Choice::mistake(const QString& text) const {
    if (names.contains(text)) return std::nullopt;
    return QStringLiteral("it must be one of %1; %2").arg(values(), consequence);
}

Mistake LogLevel::mistake(const QString& text) const {
    // Checks against the same list that the message shows, so the accepted names and the advice
    // cannot drift apart.
    if (values().split(QStringLiteral(", ")).contains(text)) return std::nullopt;
    return QStringLiteral("it must be one of %1; INFO is used").arg(values());
}

Mistake SaveFormat::mistake(const QString& text) const {
    if (normalized_image_save_format(text)) return std::nullopt;
    return QStringLiteral("it must be jpg, png or tiff; images are saved as jpg");
}

Value Geometry::default_value() const { return DEFAULT_GEOMETRY; }

std::array<int, 4> Geometry::read(const QString& text) const {
    return parse_geometry(text).value_or(*parse_geometry(DEFAULT_GEOMETRY));
}

Value Geometry::write(const std::array<int, 4>& geometry) const {
    const auto [x, y, width, height] = geometry;
    return QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(width).arg(height);
}

Mistake Geometry::mistake(const QString& text) const {
    if (parse_geometry(text)) return std::nullopt;
    // The text did not parse, so read gives the default here: all four numbers are replaced
    // together, even if some pieces were good.
    const auto [x, y, width, height] = read(text);
    return QStringLiteral("it must be x,y,width,height; %1,%2,%3,%4 is used").arg(x).arg(y).arg(width).arg(height);
}

}  // namespace nightloom::config
