#pragma once
// What the connections of one server share. Touched only on the server's loop thread.

#include "core/log.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace nightloom {

class Connection {
public:
    virtual ~Connection() = default;
    // Drops the connection at once; its pending operations end with an error.
    virtual void close() = 0;
};

class WebSocketSession;

struct ServingContext {
    // More open connections than this are refused, so that no crowd can exhaust the server.
    static constexpr std::size_t MAX_CONNECTIONS = 512;

    QString static_path;
    std::vector<std::weak_ptr<Connection>> connections;      // every open one, for the stop
    std::vector<std::weak_ptr<WebSocketSession>> clients;    // WebSocket ones, in joining order
    NightloomLogAdapter log{"nightloom.streams.network"};

    std::size_t open_connections() {
        std::erase_if(connections, [](const auto& connection) { return connection.expired(); });
        return connections.size();
    }
};

}  // namespace nightloom
