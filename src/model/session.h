/*
 * Holds one of three states and signals each set_status() call; the signal carries no value, so
 * receivers query the session. Construction sets the initial status without emitting.
 */
#pragma once

#include <QObject>

namespace nightloom {

class Session : public QObject {
    Q_OBJECT
public:
    enum Status { stopped, running, paused };

    explicit Session(Status status = stopped);

    bool is_running() const { return _status == running; }
    bool is_stopped() const { return _status == stopped; }
    bool is_paused() const { return _status == paused; }
    Status status() const { return _status; }

    // Emits also when the status did not change.
    void set_status(Status status);

signals:
    void status_changed_signal();

private:
    Status _status;
};

}  // namespace nightloom
