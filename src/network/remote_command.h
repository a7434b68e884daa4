#pragma once
// The commands a paired viewer page may send over the WebSocket, read strictly: a fixed list,
// exactly the members each one takes, nothing else.
//
// A command message: {"type": "command", "token": PAIRING CODE, "command": NAME} with a
// "value" for the commands that take one (a number for stretch_strength, true or false for
// background_extraction, annotations and night_mode).

#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace nightloom {

enum class RemoteCommandKind {
    start,
    pause,
    stop,
    drop_last_frame,
    save_picture,
    stretch_strength,
    background_extraction,
    annotations,
    night_mode,
};

struct RemoteCommand {
    RemoteCommandKind kind;
    // The value, for the commands that take one: a number, or 0 and 1 for off and on.
    std::optional<double> value;
};

QString name_of(RemoteCommandKind kind);

struct CommandMessage {
    std::optional<std::string> token;  // none when the message has no token text
    QString name;                      // the command's name as sent, for the answer
    // The command, or why it is refused when the message is not a valid one.
    std::variant<RemoteCommand, QString> command;
};

// Nothing when the text is not meant as a command at all (it is not a JSON object whose
// "type" is "command"): the server echoes such texts as it always has.
std::optional<CommandMessage> read_command_message(std::string_view text);

}  // namespace nightloom
