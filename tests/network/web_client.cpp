/*
 * Talks to a server over loopback with blocking calls, so a test reads as a plain sequence. An
 * HTTP request opens its own connection and turns a failed connect, write or read into a status of
 * 0. The WebSocket client keeps one connection and runs its io_context only inside a read, which
 * is how a read gets a time limit. The server helper runs the server on a second thread and holds
 * the constructor until that thread has reported.
 */
#include "web_client.h"

#include "core/config.h"

#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <future>

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

namespace {
tcp::endpoint loopback(int port) {
    return {boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)};
}
}  // namespace

HttpAnswer http_request(int port, const std::string& target, http::verb method, std::size_t padding_header_bytes) {
    boost::asio::io_context context;
    tcp::socket socket(context);
    boost::system::error_code error;
    socket.connect(loopback(port), error);
    if (error) return {};
    http::request<http::empty_body> request(method, target, 11);
    request.set(http::field::host, "127.0.0.1");
    if (padding_header_bytes > 0) request.set("X-Padding", std::string(padding_header_bytes, 'x'));
    http::write(socket, request, error);
    if (error) return {};
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default limit for a response body is 8 MB; a larger answer would end as a read error
    // and so as status 0.
    parser.body_limit(64 * 1024 * 1024);
    http::read(socket, buffer, parser, error);
    if (error) return {};
    const auto& response = parser.get();
    return {static_cast<int>(response.result_int()), std::string(response[http::field::content_type]),
            std::string(response[http::field::date]), response.body()};
}

WsClient::WsClient(int port, const char* source_address, const Headers& headers) : _ws(_context) {
    _ws.set_option(beast::websocket::stream_base::decorator([headers](beast::websocket::request_type& request) {
        for (const auto& [name, value] : headers) request.set(name, value);
    }));
    // The socket is opened by hand because the source address must be bound before connecting;
    // port 0 lets the system pick a free one.
    _ws.next_layer().open(tcp::v4());
    _ws.next_layer().bind({boost::asio::ip::make_address(source_address), 0});
    _ws.next_layer().connect(loopback(port));
    _ws.handshake("127.0.0.1", "/ws");
}

void WsClient::send(const std::string& text) {
    _ws.text(true);
    _ws.write(boost::asio::buffer(text));
}

std::optional<std::string> WsClient::read(std::chrono::milliseconds timeout) {
    if (_ended) return std::nullopt;
    // Drops the previous message, which would otherwise stand in front of the next one.
    _buffer.consume(_buffer.size());
    std::optional<boost::system::error_code> outcome;
    _ws.async_read(_buffer, [&outcome](boost::system::error_code error, std::size_t) { outcome = error; });
    // An io_context that ran out of work stays stopped, and run_for would return at once without
    // this.
    _context.restart();
    _context.run_for(timeout);
    if (!outcome) {
        // A cancelled read leaves the stream unusable: this client is done either way.
        _timed_out = true;
        _ws.next_layer().cancel();
        _context.restart();
        // Lets the cancelled handler run now, while the local outcome it writes to still exists.
        _context.run();
    }
    if (!outcome || *outcome) {
        _ended = true;
        return std::nullopt;
    }
    return beast::buffers_to_string(_buffer.data());
}

bool WsClient::closed_by_server(std::chrono::milliseconds timeout) {
    while (read(timeout)) {
    }
    return !_timed_out;
}

RunningServer::RunningServer(const QString& folder, int port, const std::function<void(nightloom::Server&)>& configure)
    : _server(std::make_unique<nightloom::Server>(folder)) {
    if (configure) configure(*_server);
    nightloom::config::set_www_server_port_number(port);
    std::promise<QString> report;
    _thread.reset(QThread::create([this, &report] {
        _server->start(
            [&report](bool listening, const QString& problem) { report.set_value(listening ? QString() : problem); });
    }));
    _thread->setObjectName(QStringLiteral("WebServer"));
    _thread->start();
    // Blocks until start has called back, which also keeps the local promise alive while the
    // server thread uses it.
    _problem = report.get_future().get();
    _listening = _problem.isEmpty();
    if (!_listening) _thread->wait();
}

RunningServer::~RunningServer() {
    if (_thread && _thread->isRunning()) stop_and_join();
}

void RunningServer::stop_and_join() {
    _server->stop();
    _thread->wait();
}
