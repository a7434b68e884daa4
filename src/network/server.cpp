/*
 * Runs the web server in rounds: start() binds the port and then runs the event loop on the
 * calling thread until stop(), called from another thread, has closed the connections. Accepting,
 * broadcasting and closing happen on the loop thread, so the lists of connections and clients need
 * no lock. Other threads post work to the loop after checking its flags under the mutex. stop()
 * and send_message() then wait on a promise that the posted work fulfils.
 */
#include "server.h"

#include "http_session.h"
#include "serving_context.h"
#include "websocket_session.h"

#include "core/config.h"
#include "core/trace.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <future>
#include <mutex>
#include <optional>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.network";
// Time the browsers get to close their side after the disconnect message.
constexpr std::chrono::seconds DISCONNECT_GRACE{2};

const QString& disconnect_message() {
    static const QString text = json_object_text({{QStringLiteral("type"), QStringLiteral("disconnect")}});
    return text;
}
}  // namespace

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// The state behind a Server, kept from one round to the next. The handlers capture it by
// reference, so it must outlive the run of the context. The acceptor and the work guard exist only
// during a round.
struct Server::Loop {
    asio::io_context context{1};
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::optional<tcp::acceptor> acceptor;
    ServingContext serving;

    // Guards the two flags, which the other threads read before handing work to the loop.
    std::mutex mutex;
    bool serving_round = false;       // from a successful bind until start() returns
    bool accepting_messages = false;  // until the stop sequence closes the connections

    void accept() {
        acceptor->async_accept([this](error_code error, tcp::socket socket) {
            // Returning without a new accept() ends the chain once the acceptor is closed. Other
            // errors fall through to accept() below, so one failed connection does not stop the
            // server from taking the next.
            if (error == asio::error::operation_aborted || !acceptor->is_open()) return;
            error_code no_peer;
            // Fails when the peer has already left; such a socket is dropped without taking a
            // slot.
            const tcp::endpoint peer = socket.remote_endpoint(no_peer);
            if (!error && !no_peer) {
                // A new browser gets in unless every slot is still being served: the crowd pays with its idle connections.
                const std::string address = peer.address().to_string();
                if (serving.make_room_for(address)) {
                    auto session = std::make_shared<HttpSession>(std::move(socket), address, serving);
                    serving.connections.push_back(session);
                    session->run();
                } else {
                    error_code ignored;
                    socket.close(ignored);
                }
            }
            accept();
        });
    }

    void broadcast(const std::shared_ptr<const std::string>& text) {
        // Sending may drop a client, which edits the list: walk a copy.
        const auto clients = serving.clients;
        // Clients are held weakly: one that is already gone locks to null and is skipped.
        for (const auto& client : clients)
            if (const auto session = client.lock()) session->send(text);
    }

    // The flag falls first, so no other thread posts a message to a loop that is ending. Messages
    // posted earlier still run, find no clients and release their waiting callers.
    void close_everything() {
        {
            const std::lock_guard lock(mutex);
            accepting_messages = false;
        }
        error_code ignored;
        if (acceptor) acceptor->close(ignored);
        const auto connections = serving.connections;
        for (const auto& connection : connections)
            if (const auto open = connection.lock()) open->close();
        serving.connections.clear();
        serving.clients.clear();
        // With no work left, run() returns once the aborted operations have finished.
        work.reset();
    }
};

Server::Server(const QString& static_path) : _static_path(static_path), _loop(std::make_unique<Loop>()) {
    _loop->serving.static_path = static_path;
}

Server::~Server() = default;

// Blocks for the whole round. The report is called once, either with the reason for not serving
// or, when the port is listening, just before the loop runs.
void Server::start(const StartReport& report) {
    NL_TRACE(this);
    const QString host = get_host_ip();
    const int port = config::get_www_server_port_number();
    Loop& loop = *_loop;
    QString refusal = port_problem(port);
    // An empty folder would serve the current folder of the process.
    if (_static_path.trimmed().isEmpty()) refusal = QStringLiteral("No web folder is set: there is nothing to serve");
    if (!refusal.isNull()) {
        loop.serving.log.error(refusal);
        if (report) report(false, refusal);
        return;
    }
    // A finished run() leaves the context stopped; without this, run() would return at once in a
    // second round.
    loop.context.restart();
    error_code error;
    // A bad address leaves error set, which skips the socket calls and ends in the same report as
    // a failed bind.
    const auto address = asio::ip::make_address(host.toStdString(), error);
    loop.acceptor.emplace(loop.context);
    if (!error) {
        const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
        loop.acceptor->open(endpoint.protocol(), error);
        // Lets the port be bound again while connections of an earlier round still linger in the
        // system.
        if (!error) loop.acceptor->set_option(asio::socket_base::reuse_address(true), error);
        if (!error) loop.acceptor->bind(endpoint, error);
        if (!error) loop.acceptor->listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        const QString problem = QStringLiteral("Web server could not listen on %1:%2 : %3")
                                    .arg(host)
                                    .arg(port)
                                    .arg(QString::fromStdString(error.message()));
        loop.serving.log.error(problem);
        loop.acceptor.reset();
        if (report) report(false, problem);
        return;
    }
    loop.serving.log.info(QStringLiteral("Web server serving %1 on %2:%3").arg(_static_path, host).arg(port));
    {
        // Raised only after listening has succeeded. Work posted from now on waits in the
        // context's queue until run() starts.
        const std::lock_guard lock(loop.mutex);
        loop.serving_round = true;
        loop.accepting_messages = true;
    }
    // Keeps run() from returning while nothing is pending; close_everything() releases it.
    loop.work.emplace(loop.context.get_executor());
    loop.accept();
    // The loop is not running yet, so the report must not wait for it: send_message() called on
    // this thread would block for good.
    if (report) report(true, QString());
    // An exception from a handler leaves run() without stopping the context, so the loop can go on
    // with the remaining handlers. A normal return means that the round is over.
    for (;;) {
        try {
            loop.context.run();
            break;
        } catch (const std::exception& exception) {
            loop.serving.log.error(QStringLiteral("Web server error : %1").arg(QString::fromUtf8(exception.what())));
        }
    }
    loop.acceptor.reset();
    const std::lock_guard lock(loop.mutex);
    loop.serving_round = false;
    loop.accepting_messages = false;
}

// Sends the disconnect message, waits DISCONNECT_GRACE and closes everything; returns at once when
// no round is open. It must not be called on the loop thread, which would then wait for a timer
// that only it can run. It may return slightly before start() does.
void Server::stop() {
    NL_TRACE(this);
    Loop& loop = *_loop;
    auto stopped = std::make_shared<std::promise<void>>();
    auto finished = stopped->get_future();
    {
        const std::lock_guard lock(loop.mutex);
        if (!loop.serving_round || !loop.accepting_messages) return;
        // Posted with the mutex still held: the flag cannot fall between the check and the post,
        // so the loop is sure to run this.
        asio::post(loop.context, [&loop, stopped] {
            loop.broadcast(std::make_shared<const std::string>(disconnect_message().toStdString()));
            auto timer = std::make_shared<asio::steady_timer>(loop.context, DISCONNECT_GRACE);
            // The handler holds the timer itself, since destroying the timer would cancel the
            // wait.
            timer->async_wait([&loop, stopped, timer](error_code) {
                loop.close_everything();
                stopped->set_value();
            });
        });
    }
    finished.wait();
}

void Server::send_message(const JsonMembers& message) {
    const QString text = json_object_text(message);
    NL_TRACE(this, text);
    Loop& loop = *_loop;
    auto shared_text = std::make_shared<const std::string>(text.toStdString());
    // Waiting for the loop on its own thread would block it for good, so the text is sent
    // directly.
    if (loop.context.get_executor().running_in_this_thread()) {
        loop.broadcast(shared_text);
        return;
    }
    // The promise lives in the handler: should the handler ever be destroyed unrun, the
    // caller is released instead of waiting forever.
    auto handed = std::make_shared<std::promise<void>>();
    auto done = handed->get_future();
    {
        const std::lock_guard lock(loop.mutex);
        if (!loop.accepting_messages) {
            loop.serving.log.debug(QStringLiteral("Web server not serving: message dropped : ") + text);
            return;
        }
        // All clients share the one text. The caller waits until it has been passed to every
        // session, so the messages of one thread keep their order.
        asio::post(loop.context, [&loop, shared_text, handed] {
            loop.broadcast(shared_text);
            handed->set_value();
        });
    }
    done.wait();
}

// The handler is stored without a lock, so it has to be set before start(); the switch below is
// atomic and may change at any time.
void Server::set_command_handler(CommandHandler handler) { _loop->serving.commands.set_handler(std::move(handler)); }

void Server::set_remote_control(bool on) { _loop->serving.commands.set_enabled(on); }

std::string Server::pairing_token() const { return _loop->serving.commands.token_text(); }

// The code changes even when no server is running; only the closing of clients needs the loop. If
// the new generation is 3, a page paired under 2 is closed, while one that has already paired
// under 3 stays, as do clients that have not paired.
void Server::renew_pairing_token() {
    Loop& loop = *_loop;
    const unsigned generation = loop.serving.commands.renew_token();
    const std::lock_guard lock(loop.mutex);
    if (!loop.accepting_messages) return;
    asio::post(loop.context, [&loop, generation] {
        // Walked as a copy, because closing a session may edit the list.
        const auto clients = loop.serving.clients;
        for (const auto& client : clients)
            if (const auto session = client.lock();
                session && session->paired_generation() && *session->paired_generation() < generation)
                session->close();
    });
}

// A null text means the port is usable, which is what start() tests. Port 0 is refused because the
// system would then choose a port itself, and the upper limit lets the number fit an unsigned
// short.
QString port_problem(int port) {
    if (port >= 1 && port <= 65535) return QString();
    return QStringLiteral("The web server port (www_server_port) must be a number from 1 to 65535, not %1").arg(port);
}

}  // namespace nightloom
