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
#include <optional>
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
    // The pairing code's generation this page last commanded with, if it ever did.
    std::optional<unsigned> paired_generation() const { return _paired_generation; }

private:
    void _close_socket() override;
    void _read();
    void _write_next();
    void _leave();
    void _on_command(const CommandMessage& message);
    void _answer(const QString& command, const JsonMembers& members);

    boost::beast::websocket::stream<boost::beast::tcp_stream> _ws;
    boost::beast::flat_buffer _buffer;
    std::deque<std::shared_ptr<const std::string>> _queue;
    bool _writing = false;
    bool _joined = false;
    // The page's Origin names this server (a page of another site may open a WebSocket here,
    // but its browser tells where it comes from).
    bool _same_origin = false;
    CommandPace _pace;
    std::optional<unsigned> _paired_generation;
    ServingContext& _context;
};

}  // namespace nightloom
