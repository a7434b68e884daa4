/*
 * Keeps the number of open connections within the limits by closing an idle one before a new one
 * is added. The lists hold weak pointers, so gone or closed entries are first swept out and the
 * rest counted per peer address. The counts name the address that has to give up a connection, and
 * the idle times pick which one.
 */
#include "serving_context.h"

#include <algorithm>
#include <map>

namespace nightloom {

namespace {
// The open connection idle the longest, among those of address when one is given.
std::shared_ptr<Connection> longest_idle(const std::vector<std::weak_ptr<Connection>>& connections,
                                         const std::string* address) {
    std::shared_ptr<Connection> chosen;
    for (const auto& weak : connections) {
        const auto connection = weak.lock();
        if (!connection || (address && connection->peer_address() != *address)) continue;
        // On equal times the entry earlier in the list stays chosen.
        if (!chosen || connection->last_activity() < chosen->last_activity()) chosen = connection;
    }
    return chosen;
}
}  // namespace

std::size_t ServingContext::open_connections() {
    std::erase_if(connections, [](const auto& weak) {
        const auto connection = weak.lock();
        return !connection || connection->is_closed();
    });
    return connections.size();
}

void ServingContext::make_room_for(const std::string& address) {
    open_connections();
    std::map<std::string, std::size_t> per_address;
    for (const auto& weak : connections)
        if (const auto connection = weak.lock()) ++per_address[connection->peer_address()];
    std::string victim_address;
    // The address's own share is checked first: a machine with 32 connections loses one of its own
    // even when the server is nearly empty, leaving 31 before the new one joins.
    if (per_address[address] >= MAX_CONNECTIONS_PER_ADDRESS) {
        victim_address = address;
    } else if (connections.size() >= MAX_CONNECTIONS) {
        victim_address = std::max_element(per_address.begin(), per_address.end(), [](const auto& a, const auto& b) {
                             return a.second < b.second;
                         })->first;
    } else {
        return;
    }
    if (const auto victim = longest_idle(connections, &victim_address)) {
        crowd_log.warning(QStringLiteral("Too many open connections from %1: the one idle the longest is closed")
                              .arg(QString::fromStdString(victim_address)));
        victim->close();
        open_connections();
    }
}

}  // namespace nightloom
