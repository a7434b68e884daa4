/*
 * Stores each line the message hub emits, minus its timestamp, and returns copies, whole or by
 * flag.
 */
#include "message_recorder.h"

#include <QMutex>
#include <QRegularExpression>

namespace {
QMutex lines_mutex;
}

MessageRecorder::MessageRecorder() {
    // Runs in the emitting thread, hence the mutex; the line is stored before the emit returns.
    _connection = QObject::connect(
        &MESSAGE_HUB, &nightloom::MessageHub::message_signal, &MESSAGE_HUB,
        [this](const QString& line) {
            // Drop the timestamp: "2024-01-01 12:00:00.123456 INFO    : text".
            const QMutexLocker lock(&lines_mutex);
            _lines << line.section(QLatin1Char(' '), 2);
        },
        Qt::DirectConnection);
}

// The lambda captures this, while the connection's context object is the hub, which outlives the
// recorder.
MessageRecorder::~MessageRecorder() { QObject::disconnect(_connection); }

QStringList MessageRecorder::texts(const QString& flag) const {
    const QMutexLocker lock(&lines_mutex);
    QStringList result;
    // Negative width pads on the right: "INFO" becomes "INFO    : ".
    const QString prefix = QStringLiteral("%1: ").arg(flag, -8);
    for (const QString& line : _lines)
        if (line.startsWith(prefix)) result << line.mid(prefix.size());
    return result;
}

QStringList MessageRecorder::all() const {
    const QMutexLocker lock(&lines_mutex);
    return _lines;
}
