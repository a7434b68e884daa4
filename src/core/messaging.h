#pragma once
// The message hub: every message meant for the user goes through MESSAGE_HUB, from any thread.
// The English text goes to the log at once; a translated, time-stamped line reaches the
// receivers through message_signal (queued into their own thread).

#include <QObject>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <string>

namespace nightloom {

// A value put into a user message. The log keeps the English; the line the user reads shows the
// value's own translation when it has one (a worker's name, a record's origin), else the value.
struct MessageValue {
    MessageValue(const QString& text) : english(text), shown(text) {}
    MessageValue(QString english_text, QString shown_text)
        : english(std::move(english_text)), shown(std::move(shown_text)) {}
    QString english;
    QString shown;
};

class MessageValues : public QList<MessageValue> {
public:
    MessageValues() = default;
    MessageValues(std::initializer_list<MessageValue> values) : QList<MessageValue>(values) {}
    MessageValues(const QStringList& values) {
        for (const QString& value : values) append(value);
    }
};

// One of the program's own names, marked for translation in the empty context
// (QT_TRANSLATE_NOOP("", ...)): shown translated.
MessageValue own_name_value(const QString& english);

class MessageHub : public QObject {
    Q_OBJECT
public:
    // What a line is, for those that treat issues apart: never read from the line's text, which
    // is translated and may quote anything (a file named "ERROR.fits").
    enum class Level { info, warning, error };
    Q_ENUM(Level)

    // name: the caller's logger; message: an English template with "{}" placeholders,
    // marked for translation in the empty context; values: filled in order.
    void dispatch_info(const std::string& name, const char* message, const MessageValues& values = {});
    void dispatch_warning(const std::string& name, const char* message, const MessageValues& values = {});
    void dispatch_error(const std::string& name, const char* message, const MessageValues& values = {});

    // Connects message_signal to receiver->on_message(const QString&, MessageHub::Level).
    template <typename Receiver>
    void add_receiver(Receiver* receiver) {
        connect(this, &MessageHub::message_signal, receiver, &Receiver::on_message);
    }

signals:
    void message_signal(const QString& line, nightloom::MessageHub::Level level);

private:
    void dispatch(Level level, const std::string& name, const char* message, const MessageValues& values);
};

// "{}" placeholders replaced by the values in order; surplus placeholders stay as they are.
QString fill_placeholders(const QString& text, const QStringList& values);

MessageHub& message_hub();
#define MESSAGE_HUB (::nightloom::message_hub())

}  // namespace nightloom
