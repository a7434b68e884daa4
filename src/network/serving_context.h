#pragma once
// What the connections of one server share, and the rule that keeps slots for new browsers.
// Touched only on the server's loop thread.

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
    // While the server owes the peer an answer (a request read and not yet answered, a browser
    // that has not had its first message yet), the connection is never closed to make room.
    void set_awaiting_service(bool awaiting) { _awaiting_service = awaiting; }
    bool is_awaiting_service() const { return _awaiting_service; }

protected:
    virtual void _close_socket() = 0;

private:
    std::string _peer_address;
    Clock::time_point _last_activity = Clock::now();
    bool _closed = false;
    bool _awaiting_service = false;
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

    std::size_t open_connections();
    // Makes room for a new connection from address: when that address holds its share, or
    // the server is full, one connection is closed: from that address, or else from the
    // addresses that hold the most connections, the one idle the longest among them all (so
    // that among equals no address is always the one to pay). A connection awaiting service is
    // never closed; when nothing else is left, gives false: the new connection is refused.
    bool make_room_for(const std::string& address);
};

}  // namespace nightloom
