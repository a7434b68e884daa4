#pragma once
// One browser's WebSocket on "/ws": echoes its text messages and carries the server's
// messages through a bounded queue, so that a slow or vanished browser costs the others
// nothing: when its queue is full it is dropped.

#include "serving_context.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace nightloom {

class WebSocketSession : public Connection, public std::enable_shared_from_this<WebSocketSession> {
public:
    static constexpr std::size_t MAX_QUEUED_MESSAGES = 64;
    static constexpr std::size_t MAX_INCOMING_MESSAGE_BYTES = 64 * 1024;
    static constexpr std::chrono::seconds SILENCE_TIMEOUT{30};

    WebSocketSession(boost::beast::tcp_stream&& stream, std::string peer_address, ServingContext& context);

    // Completes the handshake of this upgrade request, then joins the clients.
    void run(const boost::beast::http::request<boost::beast::http::string_body>& request);
    void send(std::shared_ptr<const std::string> text);

private:
    void _close_socket() override;
    void _read();
    void _write_next();
    void _leave();

    boost::beast::websocket::stream<boost::beast::tcp_stream> _ws;
    boost::beast::flat_buffer _buffer;
    std::deque<std::shared_ptr<const std::string>> _queue;
    bool _writing = false;
    bool _joined = false;
    ServingContext& _context;
};

}  // namespace nightloom
