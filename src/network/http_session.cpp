/*
 * Serves one connection as a loop: _read takes a request, _handle picks the answer, and _send
 * writes it and calls _read again if the connection is kept alive. Each pending operation holds a
 * shared pointer to the session, so it must be owned by one before run() is called. An upgrade on
 * "/ws" ends the loop by moving the stream into a WebSocketSession.
 */
#include "http_session.h"

#include "static_files.h"
#include "websocket_session.h"

#include <QFile>

#include <boost/beast/websocket.hpp>

#include <cstdio>
#include <ctime>

namespace nightloom {

namespace beast = boost::beast;
namespace http = beast::http;
using boost::system::error_code;

namespace {
// A browser that sends nothing for this long is let go.
constexpr std::chrono::seconds REQUEST_TIMEOUT{30};
constexpr const char* SERVER_NAME = "Nightloom";

// The view points into the request's own storage and is valid only while the request lives
// unchanged.
std::string_view target_of(const boost::beast::http::request<boost::beast::http::string_body>& request) {
    const auto target = request.target();
    return {target.data(), target.size()};
}

// Cuts off the query and fragment: "/data.json?t=5" gives "/data.json". With neither present,
// find_first_of gives npos and the whole target remains.
std::string_view path_of(std::string_view target) { return target.substr(0, target.find_first_of("?#")); }

// "Mon, 04 Jan 2027 02:25:00 GMT", in English whatever the locale.
std::string http_date_now() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The date takes 29 characters and a terminating zero, which fits in 32 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", DAYS[utc.tm_wday], utc.tm_mday,
                  MONTHS[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}
}  // namespace

HttpSession::HttpSession(boost::asio::ip::tcp::socket&& socket, std::string peer_address, ServingContext& context)
    : Connection(std::move(peer_address)), _stream(std::move(socket)), _context(context) {}

// Errors are ignored because the peer may already be gone, in which case shutdown fails and the
// socket still has to be closed.
void HttpSession::_close_socket() {
    error_code ignored;
    _stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    _stream.socket().close(ignored);
}

void HttpSession::_read() {
    // A parser reads a single message, so each request gets a new one. The buffer is kept, as it
    // may already hold the first bytes of the next request.
    _parser.emplace();
    _parser->header_limit(MAX_HEADER_BYTES);
    _parser->body_limit(MAX_BODY_BYTES);
    // Set anew for each request, so it also limits how long a kept-alive connection may sit idle
    // between two of them.
    _stream.expires_after(REQUEST_TIMEOUT);
    http::async_read(_stream, _buffer, *_parser, [self = shared_from_this()](error_code error, std::size_t) {
        if (error == http::error::header_limit || error == http::error::body_limit) {
            self->_refuse(http::status::payload_too_large);
            return;
        }
        // A request that breaks the message syntax (bare line feeds, a doubtful length) gets
        // the answer a conforming server gives; a peer that just went away gets none.
        if (error && error.category() == http::make_error_code(http::error::bad_target).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message) {
            self->_refuse(http::status::bad_request);
            return;
        }
        // What remains is a peer that left, a timeout or a socket error: there is nobody to
        // answer.
        if (error) {
            self->close();
            return;
        }
        self->mark_active();
        // Stays set until the write handler in _send clears it.
        self->set_awaiting_service(true);
        self->_handle(self->_parser->release());
    });
}

void HttpSession::_handle(Request&& request) {
    const std::string_view path = path_of(target_of(request));
    // Compared without the query, so "/ws?x=1" is an upgrade address too. This comes before the
    // method check and the file lookup, so a plain request for "/ws" gets a 400 and not a file.
    if (path == "/ws") {
        if (!beast::websocket::is_upgrade(request)) {
            _answer_status(request, http::status::bad_request);
            return;
        }
        // From here the stream belongs to the new session: this one must neither read nor write
        // again, and starts no further operation that would keep it alive.
        auto session = std::make_shared<WebSocketSession>(std::move(_stream), peer_address(), _context);
        _context.connections.push_back(session);
        session->run(request);
        return;
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head) {
        _answer_status(request, http::status::method_not_allowed);
        return;
    }
    // The root gives the index page whatever its query is: "/?a=1" becomes "/index.html". Other
    // targets are passed on whole, query included.
    const StaticFileAnswer answer =
        resolve_static_file(_context.static_path, path == "/" ? std::string_view("/index.html") : target_of(request));
    switch (answer.kind) {
        case StaticFileAnswer::Kind::file: _answer_file(request, answer.file_path); return;
        case StaticFileAnswer::Kind::not_found: _answer_status(request, http::status::not_found); return;
        case StaticFileAnswer::Kind::forbidden: _answer_status(request, http::status::forbidden); return;
        case StaticFileAnswer::Kind::bad_request: _answer_status(request, http::status::bad_request); return;
    }
}

void HttpSession::_answer_file(const Request& request, const QString& file_path) {
    http::file_body::value_type body;
    error_code error;
    // Opened before any header is sent, so that a failure can still be answered with a status of
    // its own.
    body.open(QFile::encodeName(file_path).constData(), beast::file_mode::scan, error);
    if (error) {
        // Gone (or closed to us) since it was found: the web image is replaced all the time.
        _answer_status(request, error == boost::system::errc::no_such_file_or_directory ? http::status::not_found
                                                                                        : http::status::forbidden);
        return;
    }
    const auto set_headers = [&](auto& response) {
        response.set(http::field::server, SERVER_NAME);
        // A page reads the server's clock here to tell how old the picture is, whatever its own
        // device's clock says.
        response.set(http::field::date, http_date_now());
        response.set(http::field::content_type, content_type_of(file_path));
        // The page asks again for the same addresses (data.json) and expects fresh answers.
        response.set(http::field::cache_control, "no-cache");
        response.keep_alive(request.keep_alive());
    };
    // HEAD gets the headers of the matching GET, the file's length included, but no body.
    if (request.method() == http::verb::head) {
        auto response = std::make_shared<http::response<http::empty_body>>(http::status::ok, request.version());
        set_headers(*response);
        response->content_length(body.size());
        _send(std::move(response));
        return;
    }
    // Read now, because the body is moved into the response in the next statement.
    const auto size = body.size();
    auto response =
        std::make_shared<http::response<http::file_body>>(std::piecewise_construct, std::make_tuple(std::move(body)),
                                                          std::make_tuple(http::status::ok, request.version()));
    set_headers(*response);
    response->content_length(size);
    _send(std::move(response));
}

void HttpSession::_refuse(http::status status) {
    // Stands in for the request that could not be read. Without keep-alive, need_eof() is true for
    // the answer and _send closes the connection; reading on would be wrong, as the place where
    // the next request starts is unknown.
    Request request;
    request.version(11);
    request.keep_alive(false);
    _answer_status(request, status);
}

void HttpSession::_answer_status(const Request& request, http::status status) {
    auto response = std::make_shared<http::response<http::string_body>>(status, request.version());
    response->set(http::field::server, SERVER_NAME);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    // HTTP requires a 405 answer to list the methods that are allowed.
    if (status == http::status::method_not_allowed) response->set(http::field::allow, "GET, HEAD");
    // The body repeats the status as text, for example "404: Not Found".
    response->body() =
        std::to_string(static_cast<unsigned>(status)) + ": " + std::string(http::obsolete_reason(status));
    response->keep_alive(request.keep_alive());
    // Derives Content-Length from the body, so it has to follow the line that fills it.
    response->prepare_payload();
    _send(std::move(response));
}

template <typename Response>
void HttpSession::_send(std::shared_ptr<Response> response) {
    // The write refers to the response until it completes, so the handler holds a pointer to it as
    // well as to the session.
    http::async_write(_stream, *response, [self = shared_from_this(), response](error_code error, std::size_t) {
        self->set_awaiting_service(false);
        if (error || response->need_eof()) {
            self->close();
            return;
        }
        // The next request is read only after this answer is written, which keeps the answers in
        // the order of the requests.
        self->_read();
    });
}

}  // namespace nightloom
