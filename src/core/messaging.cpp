/*
 * Sends each user message two ways: in English to the named logger and, translated, to whatever is
 * connected to message_signal. The three public dispatch methods only pick the level; dispatch
 * fills the English template with the values' English and the translated one with their shown
 * forms.
 */
#include "messaging.h"

#include "log.h"
#include "text_forms.h"

#include <QCoreApplication>

namespace nightloom {

QString fill_placeholders(const QString& text, const QStringList& values) {
    QString result;
    result.reserve(text.size() + 32);
    int from = 0;
    for (const QString& value : values) {
        // The search goes on behind the placeholder in the template, not in the result, so a value
        // that itself contains {} is left alone. Values beyond the last placeholder are dropped.
        const int at = text.indexOf(QStringLiteral("{}"), from);
        if (at < 0) break;
        result += QStringView(text).mid(from, at - from);
        result += value;
        from = at + 2;
    }
    result += QStringView(text).mid(from);
    return result;
}

MessageValue own_name_value(const QString& english) {
    // translate returns its source text when there is no translation, so both forms are then the
    // same.
    return {english, QCoreApplication::translate("", english.toUtf8().constData())};
}

void MessageHub::dispatch(Level level, const std::string& name, const char* message, const MessageValues& values) {
    struct Form {
        spdlog::level::level_enum log_level;
        const char* flag;
    };
    // Indexed by Level's number, so the rows must keep the enum's order.
    static constexpr Form FORMS[] = {
        {spdlog::level::info, "INFO"}, {spdlog::level::warn, "WARNING"}, {spdlog::level::err, "ERROR"}};
    const Form& form = FORMS[static_cast<int>(level)];
    const NightloomLogAdapter logger(name);
    QStringList english_values;
    QStringList shown_values;
    for (const MessageValue& value : values) {
        english_values << value.english;
        shown_values << value.shown;
    }
    const QString english = QString::fromUtf8(message);
    const QString translated = QCoreApplication::translate("", message);
    logger.log(form.log_level, fill_placeholders(english, english_values));
    // The message is joined on after arg has padded the flag to 8 characters, so a %1 inside a
    // value stays as text.
    const QString line = get_timestamp() + QLatin1Char(' ') + QStringLiteral("%1").arg(QLatin1String(form.flag), -8) +
                         QStringLiteral(": ") + fill_placeholders(translated, shown_values);
    emit message_signal(line, level);
}

void MessageHub::dispatch_info(const std::string& name, const char* message, const MessageValues& values) {
    dispatch(Level::info, name, message, values);
}

void MessageHub::dispatch_warning(const std::string& name, const char* message, const MessageValues& values) {
    dispatch(Level::warning, name, message, values);
}

void MessageHub::dispatch_error(const std::string& name, const char* message, const MessageValues& values) {
    dispatch(Level::error, name, message, values);
}

MessageHub& message_hub() {
    static MessageHub hub;
    return hub;
}

}  // namespace nightloom
