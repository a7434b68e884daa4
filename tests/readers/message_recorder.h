#pragma once
// Records the user messages sent while it lives, without timestamps: "ERROR   : text".

#include "core/messaging.h"

#include <QStringList>

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Texts of the messages of one flag ("INFO", "WARNING", "ERROR"), in order.
    QStringList texts(const QString& flag) const;
    QStringList all() const;

private:
    QMetaObject::Connection _connection;
    QStringList _lines;
};
