#include "serving_context.h"

#include <unordered_map>

namespace nightloom {

std::size_t ServingContext::open_connections() {
    std::erase_if(connections, [](const auto& weak) {
        const auto connection = weak.lock();
        return !connection || connection->is_closed();
    });
    return connections.size();
}

bool ServingContext::make_room_for(const std::string& address) {
    open_connections();
    std::unordered_map<std::string, std::size_t> per_address;
    for (const auto& weak : connections)
        if (const auto connection = weak.lock()) ++per_address[connection->peer_address()];
    const bool share_taken = per_address[address] >= MAX_CONNECTIONS_PER_ADDRESS;
    if (!share_taken && connections.size() < MAX_CONNECTIONS) return true;
    std::shared_ptr<Connection> victim;
    std::size_t victim_share = 0;
    for (const auto& weak : connections) {
        const auto connection = weak.lock();
        if (!connection || connection->is_awaiting_service()) continue;
        if (share_taken && connection->peer_address() != address) continue;
        const std::size_t share = per_address[connection->peer_address()];
        if (!victim || share > victim_share ||
            (share == victim_share && connection->last_activity() < victim->last_activity())) {
            victim = connection;
            victim_share = share;
        }
    }
    if (!victim) {
        crowd_log.warning(QStringLiteral("Too many open connections, all still being served: a new connection from %1 "
                                         "is refused")
                              .arg(QString::fromStdString(address)));
        return false;
    }
    crowd_log.warning(QStringLiteral("Too many open connections from %1: the one idle the longest is closed")
                          .arg(QString::fromStdString(victim->peer_address())));
    victim->close();
    open_connections();
    return true;
}

}  // namespace nightloom
