/*
 * Turns the text of a message into a command or the reason for refusing it. read_command_message
 * decides whether the text is meant as a command at all, then command_of checks its members
 * against the COMMANDS table. The same table gives name_of its names, so a new command needs a row
 * there besides its enumerator.
 */
#include "remote_command.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <utility>

namespace nightloom {

namespace {
enum class ValueKind { none, number, flag };

struct CommandEntry {
    RemoteCommandKind kind;
    const char* name;
    ValueKind value;
};

// The size is written out and has to change with the number of rows.
constexpr std::array<CommandEntry, 9> COMMANDS{{
    {RemoteCommandKind::start, "start", ValueKind::none},
    {RemoteCommandKind::pause, "pause", ValueKind::none},
    {RemoteCommandKind::stop, "stop", ValueKind::none},
    {RemoteCommandKind::drop_last_frame, "drop_last_frame", ValueKind::none},
    {RemoteCommandKind::save_picture, "save_picture", ValueKind::none},
    {RemoteCommandKind::stretch_strength, "stretch_strength", ValueKind::number},
    {RemoteCommandKind::background_extraction, "background_extraction", ValueKind::flag},
    {RemoteCommandKind::annotations, "annotations", ValueKind::flag},
    {RemoteCommandKind::night_mode, "night_mode", ValueKind::flag},
}};

std::variant<RemoteCommand, QString> command_of(const QJsonObject& object) {
    // Unknown members are refused before the command is looked up, so a misspelt "value" is
    // reported by its name instead of being ignored. The name is cut to 40 characters to keep the
    // answer short.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        if (key != QLatin1String("type") && key != QLatin1String("token") && key != QLatin1String("command") &&
            key != QLatin1String("value"))
            return QStringLiteral("Unknown member \"%1\"").arg(key.left(40));
    }
    const QJsonValue name = object.value(QLatin1String("command"));
    if (!name.isString()) return QStringLiteral("No command named");
    for (const CommandEntry& entry : COMMANDS) {
        if (name.toString() != QLatin1String(entry.name)) continue;
        // A missing member reads as undefined, which differs from null: "start" with "value": null
        // is refused as well.
        const QJsonValue value = object.value(QLatin1String("value"));
        switch (entry.value) {
            case ValueKind::none:
                if (!value.isUndefined()) return QStringLiteral("This command takes no value");
                return RemoteCommand{entry.kind, std::nullopt};
            case ValueKind::number:
                if (!value.isDouble()) return QStringLiteral("This command takes a number");
                return RemoteCommand{entry.kind, value.toDouble()};
            case ValueKind::flag:
                if (!value.isBool()) return QStringLiteral("This command takes true or false");
                // A flag travels as 1 or 0, so that RemoteCommand needs just one type of value.
                return RemoteCommand{entry.kind, value.toBool() ? 1.0 : 0.0};
        }
    }
    return QStringLiteral("Unknown command");
}
}  // namespace

QString name_of(RemoteCommandKind kind) {
    for (const CommandEntry& entry : COMMANDS)
        if (entry.kind == kind) return QLatin1String(entry.name);
    return {};
}

std::optional<CommandMessage> read_command_message(std::string_view text) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    // A missing "type" is undefined and compares unequal, so such an object is not taken for a
    // command.
    if (object.value(QLatin1String("type")) != QLatin1String("command")) return std::nullopt;
    CommandMessage message;
    if (const QJsonValue token = object.value(QLatin1String("token")); token.isString())
        message.token = token.toString().toStdString();
    if (const QJsonValue name = object.value(QLatin1String("command")); name.isString())
        message.name = name.toString().left(40);
    // A refusal is stored in the message instead of ending the reading, so the caller still has
    // the token to check and the name for its answer.
    message.command = command_of(object);
    return message;
}

}  // namespace nightloom
