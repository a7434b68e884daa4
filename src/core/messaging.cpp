/*
 * Fills one template twice, in English for the caller's logger and translated for the receivers of
 * message_signal. The three public dispatch methods only choose the level and its label. The log
 * level filters the log line alone; the signal is emitted either way.
 */
#include "messaging.h"

#include "code_utilities.h"
#include "log.h"

#include <QCoreApplication>

namespace nightloom {

QString fill_placeholders(const QString& text, const QStringList& values) {
    QString result;
    result.reserve(text.size() + 32);
    int from = 0;
    for (const QString& value : values) {
        // The search goes on behind the last placeholder in the template, so a "{}" inside a value
        // is not filled. "{} of {}" with only "3" gives "3 of {}"; surplus values are dropped.
        const int at = text.indexOf(QStringLiteral("{}"), from);
        if (at < 0) break;
        result += QStringView(text).mid(from, at - from);
        result += value;
        from = at + 2;
    }
    result += QStringView(text).mid(from);
    return result;
}

void MessageHub::dispatch(int level, const char* flag, const std::string& name, const char* message,
                          const QStringList& values) {
    const NightloomLogAdapter logger(name);
    const QString english = QString::fromUtf8(message);
    const QString translated = QCoreApplication::translate("", message);
    logger.log(static_cast<spdlog::level::level_enum>(level), fill_placeholders(english, values));
    // A negative width pads on the right: "INFO" takes eight columns before the colon.
    const QString line = get_timestamp() + QLatin1Char(' ') + QStringLiteral("%1").arg(QLatin1String(flag), -8) +
                         QStringLiteral(": ") + fill_placeholders(translated, values);
    emit message_signal(line);
}

void MessageHub::dispatch_info(const std::string& name, const char* message, const QStringList& values) {
    dispatch(spdlog::level::info, "INFO", name, message, values);
}

void MessageHub::dispatch_warning(const std::string& name, const char* message, const QStringList& values) {
    dispatch(spdlog::level::warn, "WARNING", name, message, values);
}

void MessageHub::dispatch_error(const std::string& name, const char* message, const QStringList& values) {
    dispatch(spdlog::level::err, "ERROR", name, message, values);
}

MessageHub& message_hub() {
    static MessageHub hub;
    return hub;
}

}  // namespace nightloom
