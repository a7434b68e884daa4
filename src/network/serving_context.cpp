/*
 * Decides, when a new connection arrives, whether it gets in and which open one makes way for it.
 * The list holds weak pointers, so it is pruned before it is counted and again after a close. The
 * counts per address then pick the rule: an address that holds its share gives up one of its own,
 * a full server gives up one among them all. Nothing here adds the newcomer to the list.
 */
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
    const bool full = connections.size() >= MAX_CONNECTIONS;
    if (!share_taken && !full) return true;

    // The smallest rank is closed. False sorts before true, so unserved sockets come first; the
    // count is negated, so of two served connections from addresses holding 5 and 2, ranked (true,
    // -5) and (true, -2), the first goes. Within one address the counts are equal and left out.
    const auto victim_among = [&](bool this_address_only) {
        std::shared_ptr<Connection> victim;
        const auto rank = [&](const Connection& connection) {
            // Lower ranks are closed first; idle time breaks the ties.
            return std::pair{!connection.is_unserved_socket(),
                             this_address_only ? 0 : -static_cast<long>(per_address[connection.peer_address()])};
        };
        for (const auto& weak : connections) {
            const auto connection = weak.lock();
            if (!connection || connection->is_awaiting_service()) continue;
            if (this_address_only && connection->peer_address() != address) continue;
            if (!victim || rank(*connection) < rank(*victim) ||
                (rank(*connection) == rank(*victim) && connection->last_activity() < victim->last_activity()))
                victim = connection;
        }
        return victim;
    };
    const auto close = [&](const std::shared_ptr<Connection>& victim) {
        crowd_log.warning(QStringLiteral("Too many open connections from %1: the one idle the longest is closed")
                              .arg(QString::fromStdString(victim->peer_address())));
        victim->close();
        open_connections();
        return true;
    };
    // Closing one of the address's own connections also frees a slot on a full server, so one
    // close is enough.
    if (share_taken) {
        if (const auto victim = victim_among(true)) return close(victim);
        if (!full) return true;
    }
    if (const auto victim = victim_among(false)) return close(victim);
    crowd_log.warning(QStringLiteral("Too many open connections, all still being served: a new connection from %1 "
                                     "is refused")
                          .arg(QString::fromStdString(address)));
    return false;
}

}  // namespace nightloom
