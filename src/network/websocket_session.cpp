/*
 * Runs one browser's WebSocket as two independent chains of asynchronous calls on the server's
 * loop. Reading starts once the handshake is done, and each message read starts the next read; a
 * message is either a command for the gate and its handler or is echoed. Writing goes through the
 * queue, one message at a time, and stops when the queue is empty. The pending operations hold a
 * shared pointer to the session, while the context's lists hold weak ones, so a session ends when
 * its last operation does.
 */
#include "websocket_session.h"

#include <boost/asio/post.hpp>

namespace nightloom {

namespace beast = boost::beast;

namespace {
bool is_same_origin(const beast::http::request<beast::http::string_body>& request) {
    const auto origin = request[beast::http::field::origin];
    // Only browsers send an Origin, and they always do: a program without one is no page that
    // a visited site could have turned against its user.
    if (origin.empty()) return true;
    const std::string host(request[beast::http::field::host]);
    return !host.empty() && (origin == "http://" + host || origin == "https://" + host);
}
}  // namespace

namespace websocket = beast::websocket;
using boost::system::error_code;

WebSocketSession::WebSocketSession(beast::tcp_stream&& stream, std::string peer_address, ServingContext& context)
    : Connection(std::move(peer_address)), _ws(std::move(stream)), _context(context) {
    set_unserved_socket(true);
}

// The session must already be owned by a shared_ptr, or shared_from_this throws. A failed
// handshake never joins the clients, and the session goes with its handler.
void WebSocketSession::run(const beast::http::request<beast::http::string_body>& request) {
    // The WebSocket layer keeps its own time: a handshake must end soon, and a peer that sends
    // nothing, not even the answer to a ping, is let go before it can hold its slot for long.
    beast::get_lowest_layer(_ws).expires_never();
    _ws.set_option(websocket::stream_base::timeout{std::chrono::seconds(10), SILENCE_TIMEOUT, true});
    _ws.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& response) { response.set(beast::http::field::server, "Nightloom"); }));
    _same_origin = is_same_origin(request);
    // A longer message makes the read fail, which ends the session like any other read error.
    _ws.read_message_max(MAX_INCOMING_MESSAGE_BYTES);
    _ws.text(true);
    _ws.async_accept(request, [self = shared_from_this()](error_code error) {
        if (error) return;
        self->_joined = true;
        self->_context.clients.push_back(self);
        self->_read();
    });
}

void WebSocketSession::_read() {
    _ws.async_read(_buffer, [self = shared_from_this()](error_code error, std::size_t) {
        if (error) {
            self->_leave();
            return;
        }
        self->mark_active();
        if (self->_ws.got_text()) {
            auto text = beast::buffers_to_string(self->_buffer.data());
            if (const auto command = read_command_message(text))
                self->_on_command(*command);
            else
                self->send(std::make_shared<const std::string>(std::move(text)));
        }
        // async_read appends to the buffer: without this the next message would arrive glued to
        // the one before. Binary messages are dropped here, though they count as activity.
        self->_buffer.consume(self->_buffer.size());
        self->_read();
    });
}

void WebSocketSession::_on_command(const CommandMessage& message) {
    CommandGate& gate = _context.commands;
    const QString refusal = gate.refusal_for(message, peer_address(), _same_origin, _pace);
    if (!refusal.isNull()) {
        _answer(message.name, {{QStringLiteral("accepted"), false}, {QStringLiteral("reason"), refusal}});
        return;
    }
    // A null refusal has to mean that message.command holds a RemoteCommand, since std::get throws
    // otherwise.
    _paired_generation = gate.generation();
    // The answer comes from the program's thread; it is sent from the loop, to this page if it is still there.
    gate.handler()(std::get<RemoteCommand>(message.command), [weak = weak_from_this(), executor = _ws.get_executor(),
                                                              name = message.name](const JsonMembers& members) {
        // The queue has no lock, so even the lookup of the session waits for the loop. The weak
        // pointer keeps a slow command from holding a closed page in memory.
        boost::asio::post(executor, [weak, name, members] {
            if (const auto self = weak.lock()) self->_answer(name, members);
        });
    });
}

void WebSocketSession::_answer(const QString& command, const JsonMembers& members) {
    JsonMembers answer{{QStringLiteral("type"), QStringLiteral("answer")}, {QStringLiteral("command"), command}};
    answer.insert(answer.end(), members.begin(), members.end());
    send(std::make_shared<const std::string>(json_object_text(answer).toStdString()));
}

// Loop thread only. The message being written stays in the queue and counts, so the 65th unsent
// one drops the connection. That close removes this session from the context's clients, so a loop
// over them that calls send must walk a copy.
void WebSocketSession::send(std::shared_ptr<const std::string> text) {
    if (_queue.size() >= MAX_QUEUED_MESSAGES) {
        _context.slow_reader_log.warning(
            QStringLiteral("A browser reads too slowly: its WebSocket connection is dropped"));
        close();
        return;
    }
    _queue.push_back(std::move(text));
    if (!_writing) _write_next();
}

// Only one write may be pending on the stream, which _writing guards. The front entry is popped
// only after the write, because the buffer points into its text.
void WebSocketSession::_write_next() {
    _writing = true;
    _ws.async_write(boost::asio::buffer(*_queue.front()), [self = shared_from_this()](error_code error, std::size_t) {
        self->_writing = false;
        if (error) {
            self->_queue.clear();
            self->close();
            return;
        }
        self->set_unserved_socket(false);
        self->_queue.pop_front();
        if (!self->_queue.empty()) self->_write_next();
    });
}

// Cuts the TCP connection without a WebSocket closing handshake. Errors are ignored, as the peer
// may be gone already; the pending read and write then end with an error.
void WebSocketSession::_close_socket() {
    error_code ignored;
    auto& socket = beast::get_lowest_layer(_ws).socket();
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    _leave();
}

// May run twice for one session, from the close and then from the failed read; _joined makes the
// second call do nothing.
void WebSocketSession::_leave() {
    if (!_joined) return;
    _joined = false;
    std::erase_if(_context.clients, [this](const auto& client) {
        const auto locked = client.lock();
        return !locked || locked.get() == this;
    });
}

}  // namespace nightloom
