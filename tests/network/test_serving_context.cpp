// The rule that makes room for a new connection in a full server, on connections that only
// record whether they were closed.

#include "network/serving_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace nightloom;

namespace {

class RecordedConnection : public Connection {
public:
    using Connection::Connection;

private:
    void _close_socket() override {}
};

struct Crowd {
    ServingContext context;
    std::vector<std::shared_ptr<RecordedConnection>> members;

    RecordedConnection& join(const std::string& address, bool awaiting_service, bool unserved_socket = false) {
        auto connection = std::make_shared<RecordedConnection>(address);
        connection->set_awaiting_service(awaiting_service);
        connection->set_unserved_socket(unserved_socket);
        context.connections.push_back(connection);
        members.push_back(connection);
        // Each joins a little later than the one before: idle times differ.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        return *connection;
    }
    int closed() const {
        return static_cast<int>(
            std::count_if(members.begin(), members.end(), [](const auto& c) { return c->is_closed(); }));
    }
};

std::string address(int index) { return "10.0." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1); }

}  // namespace

TEST(ServingContext, AFullServerOfEqualAddressesClosesTheConnectionIdleLongestAndNeverOneNotYetServed) {
    Crowd crowd;
    // One connection per address, all at the same count. The address that sorts first as text
    // joined last and has not had its first message yet; the oldest of the others is the victim.
    for (int index = 1; index < static_cast<int>(ServingContext::MAX_CONNECTIONS); ++index)
        crowd.join(address(index), false);
    RecordedConnection& fresh = crowd.join(address(0), true);
    crowd.members[0]->mark_active();  // the oldest has just asked for something: no longer idle
    ASSERT_LT(address(0), address(1));

    EXPECT_TRUE(crowd.context.make_room_for("192.168.1.7"));
    EXPECT_FALSE(fresh.is_closed());
    EXPECT_EQ(crowd.closed(), 1);
    EXPECT_TRUE(crowd.members[1]->is_closed());  // idle the longest among them all

    // Room made again and again goes round the crowd, oldest first, never to the same address.
    crowd.join("192.168.1.7", false);  // the one let in
    EXPECT_TRUE(crowd.context.make_room_for("192.168.1.8"));
    EXPECT_TRUE(crowd.members[2]->is_closed());
    EXPECT_FALSE(fresh.is_closed());
}

TEST(ServingContext, WhenEveryConnectionAwaitsServiceTheNewcomerIsRefused) {
    Crowd crowd;
    for (int index = 0; index < static_cast<int>(ServingContext::MAX_CONNECTIONS); ++index)
        crowd.join(address(index), true);
    EXPECT_FALSE(crowd.context.make_room_for("192.168.1.7"));
    EXPECT_EQ(crowd.closed(), 0);

    // One machine at its share pays with its own idle connection; with none, its newcomer
    // still gets in while the server has room.
    Crowd machine;
    for (std::size_t i = 0; i < ServingContext::MAX_CONNECTIONS_PER_ADDRESS; ++i) machine.join("10.1.1.1", i != 3);
    machine.join("10.1.1.2", false);  // idle longer than nothing of 10.1.1.1 but another machine's
    EXPECT_TRUE(machine.context.make_room_for("10.1.1.1"));
    EXPECT_EQ(machine.closed(), 1);
    EXPECT_TRUE(machine.members[3]->is_closed());
    machine.join("10.1.1.1", true);  // the one let in, not served yet
    EXPECT_TRUE(machine.context.make_room_for("10.1.1.1"));
    EXPECT_EQ(machine.closed(), 1);
}

TEST(ServingContext, UnservedWebSocketsAreClosedFirstTheOneIdleLongestAmongThem) {
    // A full server where a few machines hold sockets the server never sent anything to, while
    // the many addresses of one-page viewers are busier: the held sockets pay, oldest first,
    // even though their addresses hold fewer connections than the viewers' proxy.
    Crowd crowd;
    std::vector<RecordedConnection*> held;
    for (int i = 0; i < 16; ++i) held.push_back(&crowd.join(address(i % 4), false, true));
    for (int index = 16; crowd.context.connections.size() < ServingContext::MAX_CONNECTIONS; ++index)
        crowd.join(index % 2 ? "10.9.9.9" : address(index), false);
    held[0]->mark_active();  // it has just said something: the second one is now idle the longest

    EXPECT_TRUE(crowd.context.make_room_for("192.168.1.7"));
    EXPECT_EQ(crowd.closed(), 1);
    EXPECT_TRUE(held[1]->is_closed());

    // Its own address at its share: that address's unserved socket goes before its busier ones.
    Crowd proxy;
    for (std::size_t i = 0; i + 1 < ServingContext::MAX_CONNECTIONS_PER_ADDRESS; ++i) proxy.join("10.1.1.1", false);
    RecordedConnection& silent = proxy.join("10.1.1.1", false, true);
    EXPECT_TRUE(proxy.context.make_room_for("10.1.1.1"));
    EXPECT_EQ(proxy.closed(), 1);
    EXPECT_TRUE(silent.is_closed());
}
