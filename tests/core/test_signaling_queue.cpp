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
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{1, 2, 1, 0}));
}

TEST(SignalingQueue, FailedOperationsEmitNothing) {
    SignalingQueue bounded(1);
    QSignalSpy spy(&bounded, &SignalingQueue::size_changed_signal);
    EXPECT_THROW(bounded.get_nowait(), QueueEmpty);
    EXPECT_THROW(bounded.get(true, 0.02), QueueEmpty);
    bounded.put(QStringLiteral("x"));
    EXPECT_THROW(bounded.put_nowait(QStringLiteral("y")), QueueFull);
    EXPECT_THROW(bounded.put(QStringLiteral("y"), true, 0.02), QueueFull);
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{1}));
}

TEST(SignalingQueue, BlockingGetWakesOnPutFromAnotherThread) {
    SignalingQueue queue;
    std::thread producer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        queue.put(ImagePtr{});
    });
    const QueueItem item = queue.get(true, 5.0);
    producer.join();
    EXPECT_TRUE(std::holds_alternative<ImagePtr>(item));
}
