#pragma once
// One HTTP connection: reads requests one after another (keep-alive), answers them from the
// static folder, and hands the connection over to a WebSocketSession on an upgrade to "/ws".

#include "serving_context.h"

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <memory>
#include <optional>

namespace nightloom {

class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession> {
public:
    static constexpr std::size_t MAX_HEADER_BYTES = 8 * 1024;
    static constexpr std::size_t MAX_BODY_BYTES = 16 * 1024;

    HttpSession(boost::asio::ip::tcp::socket&& socket, std::string peer_address, ServingContext& context);
    void run() { _read(); }

private:
    void _close_socket() override;
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    void _read();
    void _handle(Request&& request);
    void _answer_file(const Request& request, const QString& file_path);
    void _answer_status(const Request& request, boost::beast::http::status status);
    // For a request that could not be read: answers status and closes the connection.
    void _refuse(boost::beast::http::status status);
    template <typename Response>
    void _send(std::shared_ptr<Response> response);

    boost::beast::tcp_stream _stream;
    boost::beast::flat_buffer _buffer;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> _parser;
    ServingContext& _context;
};

}  // namespace nightloom
