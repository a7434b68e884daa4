/*
 * Turns an ordered list of named JSON values into one line of ASCII-only JSON text.
 * json_object_text writes the outer members in the caller's order and hands each value to
 * value_text, which calls itself for arrays and nested objects. Keys and strings at every depth
 * pass through string_text, so quoting and escaping are decided in one place.
 */
#include "json_text.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace nightloom {

namespace {
QString string_text(const QString& value) {
    QString text = QStringLiteral("\"");
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '"': text += QStringLiteral("\\\""); break;
            case '\\': text += QStringLiteral("\\\\"); break;
            case '\n': text += QStringLiteral("\\n"); break;
            case '\r': text += QStringLiteral("\\r"); break;
            case '\t': text += QStringLiteral("\\t"); break;
            case '\b': text += QStringLiteral("\\b"); break;
            case '\f': text += QStringLiteral("\\f"); break;
            default:
                // Escapes work on UTF-16 units: U+00E9 becomes one escape, 00e9, and a character
                // beyond U+FFFF comes out as two, its surrogate pair, which is how JSON spells it.
                // DEL (0x7f) is escaped too.
                if (c.unicode() < 0x20 || c.unicode() > 0x7e)
                    text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    text += c;
        }
    }
    return text + QLatin1Char('"');
}

QString value_text(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String: return string_text(value.toString());
        case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null: return QStringLiteral("null");
        case QJsonValue::Double: {
            const double number = value.toDouble();
            // Below 9.0e15, just under 2^53, a double holds whole numbers exactly and the cast
            // cannot overflow: 12.0 is written as 12. Fractions go on to the shortest text that
            // reads back as the same double, so 0.1 stays 0.1.
            if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.0e15)
                return QString::number(static_cast<qint64>(number));
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Array: {
            // Iterated const: a shared array's mutable iterators would copy it first.
            const QJsonArray array = value.toArray();
            QStringList items;
            for (const auto& item : array) items << value_text(item);
            return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
        case QJsonValue::Object: {
            const QJsonObject object = value.toObject();
            QStringList members;
            for (auto it = object.begin(); it != object.end(); ++it)
                members << string_text(it.key()) + QStringLiteral(": ") + value_text(it.value());
            return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
        }
        // An undefined value has no JSON form and is written as null.
        default: return QStringLiteral("null");
    }
}
}  // namespace

QString json_object_text(const JsonMembers& members) {
    QString text = QStringLiteral("{");
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) text += QStringLiteral(", ");
        text += string_text(members[i].first) + QStringLiteral(": ") + value_text(members[i].second);
    }
    return text + QLatin1Char('}');
}

}  // namespace nightloom
