#pragma once
// Blocking HTTP and WebSocket clients for the server tests, and a server running on a
// thread of its own as the controller runs it.

#include "network/server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct HttpAnswer {
    int status = 0;  // 0: no answer (connection failed or closed)
    std::string content_type;
    std::string date;
    std::string body;
};

HttpAnswer http_request(int port, const std::string& target,
                        boost::beast::http::verb method = boost::beast::http::verb::get,
                        std::size_t padding_header_bytes = 0);

class WsClient {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Connects from source_address (all of 127.0.0.0/8 is loopback), with extra handshake headers.
    explicit WsClient(int port, const char* source_address = "127.0.0.1", const Headers& headers = {});
    void send(const std::string& text);
    // The next text message, or nothing when none came in time (the client is then unusable)
    // or the connection ended.
    std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads until the connection ends: true when the server ended it in time.
    bool closed_by_server(std::chrono::milliseconds timeout = std::chrono::seconds(5));

private:
    boost::asio::io_context _context;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> _ws;
    boost::beast::flat_buffer _buffer;
    bool _ended = false;
    bool _timed_out = false;
};

// A Server on a thread named "WebServer", started at construction (failing the test when it
// does not listen) and stopped at destruction unless stop_and_join() was called.
class RunningServer {
public:
    // configure: called on the server before it starts (a command handler, for one).
    RunningServer(const QString& folder, int port, const std::function<void(nightloom::Server&)>& configure = {});
    ~RunningServer();
    nightloom::Server& server() { return *_server; }
    void stop_and_join();
    bool listening() const { return _listening; }
    QString problem() const { return _problem; }

private:
    std::unique_ptr<nightloom::Server> _server;
    std::unique_ptr<QThread> _thread;
    bool _listening = false;
    QString _problem;
};
