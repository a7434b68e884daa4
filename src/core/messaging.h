#pragma once
// The message hub: every message meant for the user goes through MESSAGE_HUB, from any thread.
// The English text goes to the log at once; a translated, time-stamped line reaches the
// receivers through message_signal (queued into their own thread).

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

namespace nightloom {

class MessageHub : public QObject {
    Q_OBJECT
public:
    // name: the caller's logger; message: an English template with "{}" placeholders,
    // marked for translation in the empty context; values: filled in order.
    void dispatch_info(const std::string& name, const char* message, const QStringList& values = {});
    void dispatch_warning(const std::string& name, const char* message, const QStringList& values = {});
    void dispatch_error(const std::string& name, const char* message, const QStringList& values = {});

    // Connects message_signal to receiver->on_message(const QString&).
    template <typename Receiver>
    void add_receiver(Receiver* receiver) {
        connect(this, &MessageHub::message_signal, receiver, &Receiver::on_message);
    }

signals:
    void message_signal(const QString& line);

private:
    void dispatch(int level, const char* flag, const std::string& name, const char* message,
                  const QStringList& values);
};

// "{}" placeholders replaced by the values in order; surplus placeholders stay as they are.
QString fill_placeholders(const QString& text, const QStringList& values);

MessageHub& message_hub();
#define MESSAGE_HUB (::nightloom::message_hub())

}  // namespace nightloom
