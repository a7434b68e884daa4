#pragma once
// The built-in web server: the files of the web folder over HTTP and a WebSocket on "/ws"
// to every browser that shows the viewer page, on one port, with its own event loop.
//
// Calling order: construct once; then rounds of start() on a new thread (its body),
// send_message() from any other thread, stop() from another thread, then join the thread.

#include "core/json_text.h"
#include "remote_command.h"

#include <QString>

#include <functional>
#include <memory>

namespace nightloom {

class Server {
public:
    // Told once per start, on the server thread, before the loop runs: whether the server
    // listens, and why not otherwise.
    using StartReport = std::function<void(bool listening, const QString& problem)>;

    explicit Server(const QString& static_path);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Blocking: listens on get_host_ip() and the port setting, read now, and serves until
    // stop(). When the port is not a valid one, the static folder is empty, or the address
    // cannot be bound, the failure is logged, reported, and start() returns at once.
    void start(const StartReport& report = {});

    // Blocking: tells every browser {"type": "disconnect"}, waits 2 seconds, closes every
    // connection and lets start() return. Does nothing while not serving.
    void stop();

    // Blocking until the message is queued for every connected browser. Dropped at once
    // when the server is not serving or has finished its stop sequence.
    void send_message(const JsonMembers& message);

    const QString& static_path() const { return _static_path; }

    // Remote control. Commands reach handler only from a page that shows the pairing code
    // (made fresh with the server), from the server's own origin, at a human pace, while
    // remote control is on; handler runs on the server thread and must not block it: it
    // answers through the reply it is given, from any thread.
    using CommandReply = std::function<void(const JsonMembers& answer)>;
    using CommandHandler = std::function<void(const RemoteCommand& command, const CommandReply& reply)>;
    // Before the first start.
    void set_command_handler(CommandHandler handler);
    // From any thread.
    void set_remote_control(bool on);
    std::string pairing_token() const;
    // A new code from any thread: the pages that commanded with the old one are disconnected,
    // and the old code opens nothing from now on.
    void renew_pairing_token();

private:
    struct Loop;
    QString _static_path;
    std::unique_ptr<Loop> _loop;
};

// The machine's address on the interface of its default route, "127.0.0.1" without network.
QString get_host_ip();

// Why port cannot be served on (it is not in 1..65535), or a null text when it can.
QString port_problem(int port);

// True when a TCP connection to ip:port succeeds.
bool is_port_in_use(const QString& ip, int port);

}  // namespace nightloom
