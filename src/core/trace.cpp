/*
 * Turns values into text for trace lines, cuts a compiler's function signature down to a dotted
 * name, and writes the closing line of a traced call.
 */
#include "trace.h"

#include "text_forms.h"

namespace nightloom {

QString to_trace_text(const QString& value) { return QLatin1Char('\'') + value + QLatin1Char('\''); }
QString to_trace_text(const char* value) { return to_trace_text(QString::fromUtf8(value)); }
QString to_trace_text(const std::string& value) { return to_trace_text(QString::fromStdString(value)); }
QString to_trace_text(bool value) { return text_of(value); }
QString to_trace_text(double value) { return text_of(value); }
QString to_trace_text(const QStringList& values) {
    QStringList quoted;
    for (const auto& value : values) quoted << to_trace_text(value);
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}
QString to_trace_text(const void* object) {
    return QStringLiteral("<object at 0x%1>").arg(reinterpret_cast<quintptr>(object), 0, 16);
}

QString qualified_name_of(const char* pretty_function) {
    QString text = QString::fromLatin1(pretty_function);
    // Cut the parameter list, then the return type: what is left is the qualified name.
    int depth = 0;
    int open = -1;
    // Scanned from the end, so a trailing "const" is passed over and nested brackets are balanced:
    // "int nightloom::Foo::bar(int) const" is cut to "int nightloom::Foo::bar".
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(')')) ++depth;
        if (c == QLatin1Char('(') && --depth == 0) {
            open = i;
            if (!text.left(i).endsWith(QLatin1String("operator"))) break;
        }
    }
    if (open >= 0) text.truncate(open);
    int angle = 0;
    int cut = -1;
    // Looks back for the space after the return type, ignoring spaces inside template arguments;
    // the example becomes "nightloom::Foo::bar" and at last "Foo.bar".
    for (int i = text.size() - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('>')) ++angle;
        if (c == QLatin1Char('<')) --angle;
        if (c == QLatin1Char(' ') && angle == 0) {
            cut = i;
            break;
        }
    }
    // A constructor has no return type: cut stays -1 and mid(0) keeps the whole text.
    text = text.mid(cut + 1);
    text.remove(QStringLiteral("nightloom::"));
    text.replace(QStringLiteral("::"), QStringLiteral("."));
    return text;
}

void CallTrace::write_return(const QString& result_text) {
    // Keeps the destructor from adding a second line with "None".
    _done = true;
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - _start).count();
    _adapter.debug(_name + QStringLiteral("() returned ") + result_text + QStringLiteral(" in ") +
                   QString::asprintf("%0.3f", elapsed) + QStringLiteral(" ms"));
}

}  // namespace nightloom
