#pragma once
// What the connections of one server share, and the rule that keeps slots for new browsers.
// Touched only on the server's loop thread.

#include "command_gate.h"
#include "core/log.h"

#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace nightloom {

class Connection {
public:
    using Clock = std::chrono::steady_clock;

    explicit Connection(std::string peer_address) : _peer_address(std::move(peer_address)) {}
    virtual ~Connection() = default;

    // Drops the connection at once; its pending operations end with an error.
    void close() {
        _closed = true;
        _close_socket();
    }
    bool is_closed() const { return _closed; }
    const std::string& peer_address() const { return _peer_address; }
    // The peer did something useful: it sent a request or a message.
    void mark_active() { _last_activity = Clock::now(); }
    Clock::time_point last_activity() const { return _last_activity; }
    // While the server owes the peer the answer to a request it has read, the connection is
    // never closed to make room.
    void set_awaiting_service(bool awaiting) { _awaiting_service = awaiting; }
    bool is_awaiting_service() const { return _awaiting_service; }
    // A WebSocket that has had nothing from the server yet costs its peer nothing to hold: such
    // sockets are the first to go when room is needed.
    void set_unserved_socket(bool unserved) { _unserved_socket = unserved; }
    bool is_unserved_socket() const { return _unserved_socket; }

protected:
    virtual void _close_socket() = 0;

private:
    std::string _peer_address;
    Clock::time_point _last_activity = Clock::now();
    bool _closed = false;
    bool _awaiting_service = false;
    bool _unserved_socket = false;
};

class WebSocketSession;

struct ServingContext {
    // More open connections than this are never kept, so that no crowd can exhaust the server.
    static constexpr std::size_t MAX_CONNECTIONS = 512;
    // One browser needs a WebSocket and a handful of HTTP connections per page; this leaves room
    // for many pages on one machine while no single machine can take every slot.
    static constexpr std::size_t MAX_CONNECTIONS_PER_ADDRESS = 32;

    QString static_path;
    std::vector<std::weak_ptr<Connection>> connections;    // every open one, for the stop
    std::vector<std::weak_ptr<WebSocketSession>> clients;  // WebSocket ones, in joining order
    NightloomLogAdapter log{"nightloom.streams.network"};
    RateLimitedLog crowd_log{log, std::chrono::seconds(60)};
    RateLimitedLog slow_reader_log{log, std::chrono::seconds(60)};
    CommandGate commands{log};

    std::size_t open_connections();
    // Makes room for a new connection from address. When that address holds its share, one of
    // its own connections is closed; should none of them be closable, the newcomer still gets
    // in while the server has room, since a proxy or a tunnel puts many viewers behind one
    // address and a page load must not pay for their sockets. When the server is full, one
    // connection is closed among them all. The victim is an unserved WebSocket when there is
    // one, else one of the addresses holding the most connections (so that among equals no
    // address is always the one to pay), the one idle the longest. A connection awaiting
    // service is never closed; when nothing else is left, gives false: the newcomer is refused.
    bool make_room_for(const std::string& address);
};

}  // namespace nightloom
