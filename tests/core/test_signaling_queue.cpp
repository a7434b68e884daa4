/*
 * Exercises the queue that announces its length after each change: a spy records the sizes while
 * items are put, taken and superseded. Calls that fail must leave no size behind, and a blocked
 * reader must wake when another thread delivers.
 */
#include "core/signaling_queue.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace nightloom;

namespace {
std::vector<int> sizes_of(const QSignalSpy& spy) {
    std::vector<int> sizes;
    for (const auto& arguments : spy) sizes.push_back(arguments.at(0).toInt());
    return sizes;
}
}  // namespace

TEST(SignalingQueue, PutThenGetEmitsOneThenZeroInFifoOrder) {
    SignalingQueue queue;
    QSignalSpy spy(&queue, &SignalingQueue::size_changed_signal);
    queue.put(QStringLiteral("a"));
    queue.put_nowait(QStringLiteral("b"));
    EXPECT_EQ(queue.qsize(), 2);
    EXPECT_EQ(std::get<QString>(queue.get()), QStringLiteral("a"));
    EXPECT_EQ(std::get<QString>(queue.get_nowait()), QStringLiteral("b"));
    EXPECT_TRUE(queue.empty());
    // Two puts give 1 and 2, two gets give 1 and 0.
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{1, 2, 1, 0}));
}

TEST(SignalingQueue, FailedOperationsEmitNothing) {
    SignalingQueue bounded(1);
    QSignalSpy spy(&bounded, &SignalingQueue::size_changed_signal);
    EXPECT_THROW(bounded.get_nowait(), QueueEmpty);
    // A blocking call that runs out of its 20 ms ends in the same exception as the non-blocking
    // one.
    EXPECT_THROW(bounded.get(true, 0.02), QueueEmpty);
    bounded.put(QStringLiteral("x"));
    EXPECT_THROW(bounded.put_nowait(QStringLiteral("y")), QueueFull);
    EXPECT_THROW(bounded.put(QStringLiteral("y"), true, 0.02), QueueFull);
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{1}));
}

TEST(SignalingQueue, BlockingGetWakesOnPutFromAnotherThread) {
    SignalingQueue queue;
    std::thread producer([&] {
        // The delay gives the main thread time to be waiting in get() before the item comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        queue.put(ImagePtr{});
    });
    // The limit of 5 s turns a lost wake-up into a failure instead of a hang.
    const QueueItem item = queue.get(true, 5.0);
    producer.join();
    EXPECT_TRUE(std::holds_alternative<ImagePtr>(item));
}

TEST(SignalingQueue, ANewItemTakesOutTheWaitingOnesItSupersedesAndGoesLast) {
    SignalingQueue queue;
    for (const char* item : {"web", "copy-1", "work"}) queue.put(QLatin1String(item));
    // Made after the three puts, so their sizes are not recorded.
    QSignalSpy spy(&queue, &SignalingQueue::size_changed_signal);
    const auto same = [](const QString& text) {
        return [text](const QueueItem& waiting) { return std::get<QString>(waiting) == text; };
    };
    EXPECT_EQ(queue.put_superseding(QStringLiteral("web"), same(QStringLiteral("web"))), 1);
    EXPECT_EQ(queue.put_superseding(QStringLiteral("copy-2"), same(QStringLiteral("copy-2"))), 0);
    // Replacing web goes from 3 items to 3 with a single signal; the intermediate 2 is not
    // announced. Then copy-2 matches nothing and makes 4.
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{3, 4}));
    std::vector<QString> order;
    while (!queue.empty()) order.push_back(std::get<QString>(queue.get_nowait()));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("copy-1"), QStringLiteral("work"), QStringLiteral("web"),
                                           QStringLiteral("copy-2")}));
}
