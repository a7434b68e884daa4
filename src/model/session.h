#pragma once

#include <QObject>

namespace nightloom {

class Session : public QObject {
    Q_OBJECT
public:
    static constexpr int stopped = 0;
    static constexpr int running = 1;
    static constexpr int paused = 2;

    explicit Session(int status = stopped);

    bool is_running() const { return _status == running; }
    bool is_stopped() const { return _status == stopped; }
    bool is_paused() const { return _status == paused; }
    int status() const { return _status; }

    // Stores a known status and emits, also when it did not change; ignores other values.
    void set_status(int status);

signals:
    void status_changed_signal();

private:
    int _status;
};

}  // namespace nightloom
