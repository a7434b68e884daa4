/*
 * Drives a SignalingQueue through puts, takes and clears, and compares the sizes announced by
 * size_changed_signal with the expected sequence. Spies record from the moment they are made, so
 * where a spy is created decides which changes count. One test takes from the queue while another
 * thread puts.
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
    queue.put(QStringLiteral("b"));
    EXPECT_EQ(queue.qsize(), 2);
    EXPECT_EQ(std::get<QString>(*queue.try_get()), QStringLiteral("a"));
    EXPECT_EQ(std::get<QString>(*queue.try_get()), QStringLiteral("b"));
    EXPECT_TRUE(queue.empty());
    // Two puts announce 1 and 2, two takes announce 1 and 0.
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{1, 2, 1, 0}));
}

TEST(SignalingQueue, TakingFromAnEmptyQueueGivesNothingAndEmitsNothing) {
    SignalingQueue queue;
    QSignalSpy spy(&queue, &SignalingQueue::size_changed_signal);
    EXPECT_FALSE(queue.try_get());
    EXPECT_FALSE(queue.try_get(0.02));
    EXPECT_EQ(queue.clear(), 0);
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{}));
}

TEST(SignalingQueue, ClearTakesOutEverythingAndTellsTheSizeOnce) {
    SignalingQueue queue;
    for (const char* item : {"a", "b", "c"}) queue.put(QLatin1String(item));
    // Created after the three puts, the spy sees only what clear emits: a single 0, not 2, 1, 0.
    QSignalSpy spy(&queue, &SignalingQueue::size_changed_signal);
    EXPECT_EQ(queue.clear(), 3);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{0}));
}

TEST(SignalingQueue, BlockingGetWakesOnPutFromAnotherThread) {
    SignalingQueue queue;
    std::thread producer([&] {
        // The pause lets the taker start waiting first; its limit of 5.0 is far longer than these
        // 30 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        queue.put(ImagePtr{});
    });
    const std::optional<QueueItem> item = queue.try_get(5.0);
    // Join before the assertion: ASSERT_TRUE may return early, and destroying a thread that is
    // still joinable ends the program.
    producer.join();
    ASSERT_TRUE(item);
    EXPECT_TRUE(std::holds_alternative<ImagePtr>(*item));
}

TEST(SignalingQueue, ANewItemTakesOutTheWaitingOnesItSupersedesAndGoesLast) {
    SignalingQueue queue;
    for (const char* item : {"web", "copy-1", "work"}) queue.put(QLatin1String(item));
    QSignalSpy spy(&queue, &SignalingQueue::size_changed_signal);
    // Builds a predicate that holds its own copy of the text. std::get throws on an item that is
    // not a QString, so this queue may hold texts only.
    const auto same = [](const QString& text) {
        return [text](const QueueItem& waiting) { return std::get<QString>(waiting) == text; };
    };
    EXPECT_EQ(queue.put_superseding(QStringLiteral("web"), same(QStringLiteral("web"))), 1);
    EXPECT_EQ(queue.put_superseding(QStringLiteral("copy-2"), same(QStringLiteral("copy-2"))), 0);
    // Replacing "web" takes one out and puts one in but announces only the final 3; "copy-2"
    // matches nothing and makes it 4.
    EXPECT_EQ(sizes_of(spy), (std::vector<int>{3, 4}));
    std::vector<QString> order;
    while (const auto item = queue.try_get()) order.push_back(std::get<QString>(*item));
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("copy-1"), QStringLiteral("work"), QStringLiteral("web"),
                                           QStringLiteral("copy-2")}));
}
