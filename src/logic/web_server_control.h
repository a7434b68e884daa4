#pragma once
// Starts and stops the web server on a thread of its own, copies the viewer files into the web
// folder at each start, and tells the browsers of new images.

#include "network/server.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace nightloom {

class DynamicData;

class WebServerControl : public QObject {
    Q_OBJECT
public:
    enum class Start {
        reachable,      // running, on an address other machines can reach
        loopback_only,  // running, but on 127.0.0.1 only: no other machine can reach it
        port_in_use,    // not started: the port is taken on the host address
    };

    // write_status_file: the web status file, written at each start so that the page has one.
    WebServerControl(DynamicData& live_data, std::function<void()> write_status_file);
    ~WebServerControl() override;

    // Throws a NightloomException when the web folder or the port setting is unusable, the
    // viewer files cannot be copied or the port cannot be bound.
    [[nodiscard]] Start start();
    // Blocking: browsers get two seconds to close their side (ends a stop under way too).
    void stop();
    // The same stop without making the GUI thread wait: the server counts as running, and
    // is_stopping() is true, until the stop has ended and the change is told.
    void stop_in_background();
    bool is_stopping() const { return _stopper != nullptr; }
    // From the GUI thread and the saver's thread; never waits on a server that is going down.
    void notify_browsers_about_new_image();
    // The state of the session changed (a command, a frame): the pages fetch data.json again.
    void notify_browsers_about_status();

    // Remote control: the handler of the paired pages' commands, for this server and any made
    // for another folder; the switch follows the setting at each start and at follow_settings().
    void set_command_handler(Server::CommandHandler handler);
    void follow_settings();
    // The secret the QR code's address carries; made at construction, kept through restarts.
    QString pairing_token() const;
    // A new secret: the pages that commanded with the old one are disconnected.
    void renew_pairing_token();

signals:
    // The server started or stopped: web_server_is_running and web_server_ip may have changed.
    void state_changed_signal();

private:
    // The GUI thread's part of a stop, once the stopper thread has ended.
    void _finish_stop();

    DynamicData& _live_data;
    const std::function<void()> _write_status_file;
    std::unique_ptr<Server> _server;
    Server::CommandHandler _command_handler;
    QThread* _server_thread = nullptr;
    QThread* _stopper = nullptr;
};

}  // namespace nightloom
