// The worker loop and the stage chain: signals, messages, order, failures, stop.

#include "intake_support.h"
#include "message_recorder.h"

#include "core/signaling_queue.h"
#include "workers/pipeline.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace nightloom;

namespace {

// Worker signals and user messages in the order they happened.
class EventLog {
public:
    // Direct connections run each lambda in the emitting thread at the moment of the signal, so
    // the list keeps the true order. Create the log before start(), or the first events can be
    // missed.
    explicit EventLog(QueueConsumer& consumer) {
        QObject::connect(
            &consumer, &QueueConsumer::busy_signal, &consumer, [this] { add(QStringLiteral("busy")); },
            Qt::DirectConnection);
        QObject::connect(
            &consumer, &QueueConsumer::waiting_signal, &consumer, [this] { add(QStringLiteral("waiting")); },
            Qt::DirectConnection);
        QObject::connect(
            &consumer, &QueueConsumer::new_result_signal, &consumer,
            [this](const ImagePtr& image) { add(QStringLiteral("result ") + image->origin_text()); },
            Qt::DirectConnection);
        // The first two space-separated fields of the line are dropped and the spacing evened out,
        // which leaves text such as "INFO : test stopped". The connection is kept because its
        // context is the hub, not the consumer.
        _messages = QObject::connect(
            &MESSAGE_HUB, &MessageHub::message_signal, &MESSAGE_HUB,
            [this](const QString& line) { add(line.section(QLatin1Char(' '), 2).simplified()); }, Qt::DirectConnection);
    }
    // The hub does not go away with the log, and a later message would call a lambda whose object
    // is gone. The consumer's own connections stay, so the worker must have ended by now.
    ~EventLog() { QObject::disconnect(_messages); }

    // Returns a copy taken under the lock, so a test can read it while the worker goes on adding.
    QStringList events() const {
        const QMutexLocker lock(&_mutex);
        return _events;
    }
    // Matches by prefix: "result" counts the results of all items, "result second" those of one.
    // It takes no lock itself, since events() does and the mutex is not recursive.
    int count(const QString& prefix) const {
        const QStringList all = events();
        return static_cast<int>(
            std::count_if(all.begin(), all.end(), [&](const QString& e) { return e.startsWith(prefix); }));
    }

private:
    void add(const QString& event) {
        const QMutexLocker lock(&_mutex);
        _events << event;
    }
    mutable QMutex _mutex;
    QStringList _events;
    QMetaObject::Connection _messages;
};

class PassStage : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem& item) override {
        ++calls;
        return image_in(item);
    }
    // Atomic because the worker thread counts while the test thread reads.
    std::atomic<int> calls{0};
};

class FailingStage : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem&) override { throw ProcessingError(QStringLiteral("mosaic too small")); }
};

// Holds its item until released, so that the test can act while the worker is busy.
class BlockingStage : public ImageProcessor {
public:
    // Serves a single item: a second set_value() on the same promise would throw. The tests
    // therefore stop the pipeline or replace this stage before another item can reach it.
    ImagePtr process_image(const QueueItem& item) override {
        entered.set_value();
        release_signal.wait();
        return image_in(item);
    }
    std::promise<void> entered;
    std::promise<void> release;
    // Must stay declared below release, since members are initialised in order and this one takes
    // its future from that promise.
    std::shared_future<void> release_signal{release.get_future()};
};

// The pixels do not matter here; the origin does, as it is the name by which the events tell items
// apart.
ImagePtr image_from(const QString& origin) {
    auto image = std::make_shared<Image>(cv::Mat(2, 2, CV_16U, cv::Scalar(1)));
    image->origin = origin;
    return image;
}

// stop() only asks, so wait() follows to make sure the thread has ended, for at most five seconds.
// A failed ASSERT leaves this function, not the test that called it.
void finish(QueueConsumer& consumer) {
    consumer.stop();
    ASSERT_TRUE(consumer.wait(5000));
}

// Cuts at the last " in ", so an origin that itself contains " in " stays whole. Other events come
// back unchanged.
QString without_time(QString event) {
    // "End test on a in 0.012 ms": the elapsed time varies.
    return event.startsWith(QStringLiteral("INFO : End"))
               ? event.section(QStringLiteral(" in "), 0, -2) + QStringLiteral(" in _ ms")
               : event;
}

}  // namespace

TEST(Pipeline, EmptyQueueIsSilent) {
    SignalingQueue queue;
    auto stage = std::make_shared<PassStage>();
    Pipeline pipeline(QStringLiteral("test"), queue, {stage});
    EventLog log(pipeline);
    pipeline.start();
    // Silence cannot be waited for, so the worker gets a fixed time to start and find the queue
    // empty. The log is checked before finish(), because stopping adds a message of its own.
    QThread::msleep(120);
    EXPECT_TRUE(log.events().isEmpty()) << log.events().join('\n').toStdString();
    finish(pipeline);
    EXPECT_EQ(stage->calls, 0);
}

TEST(Pipeline, ItemsAreHandledInOrderEachFramedBySignalsAndMessages) {
    SignalingQueue queue;
    queue.put(image_from(QStringLiteral("a")));
    queue.put(image_from(QStringLiteral("b")));
    auto added = std::make_shared<PassStage>();
    auto final_stage = std::make_shared<PassStage>();
    Pipeline pipeline(QStringLiteral("test"), queue, {final_stage});
    pipeline.add_process(added);
    EventLog log(pipeline);
    pipeline.start();
    // "waiting" closes each item, so two of them mean both are done. Stopping earlier could leave
    // "b" in the queue.
    ASSERT_TRUE(wait_until([&] { return log.count(QStringLiteral("waiting")) == 2; }));
    finish(pipeline);
    QStringList events;
    for (const QString& event : log.events()) events << without_time(event);
    const QStringList expected{
        "busy",
        "INFO : Start test on a",
        "result a",
        "INFO : End test on a in _ ms",
        "waiting",
        "busy",
        "INFO : Start test on b",
        "result b",
        "INFO : End test on b in _ ms",
        "waiting",
        "INFO : test stopped",
    };
    EXPECT_EQ(events, expected);
    EXPECT_EQ(added->calls, 2);
    EXPECT_EQ(final_stage->calls, 2);
    // Three decimals of milliseconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(" in \\d+\\.\\d{3} ms$")).match(log.events()[3]).hasMatch());
}

// "first" passes the stage before, then throws: the stage after never sees it and no result is
// sent, yet its "waiting" still comes. "second" goes through all three, hence one result and one
// call of the last stage.
TEST(Pipeline, FailingStageGivesOneWarningNamingItAndTheWorkerGoesOn) {
    SignalingQueue queue;
    const ImagePtr failed = image_from(QStringLiteral("first"));
    queue.put(failed);
    queue.put(image_from(QStringLiteral("second")));
    auto before = std::make_shared<PassStage>();
    auto after = std::make_shared<PassStage>();
    // The second item passes because the failing stage only fails the first one.
    class FailOnce : public FailingStage {
    public:
        ImagePtr process_image(const QueueItem& item) override {
            if (++calls == 1) return FailingStage::process_image(item);
            return image_in(item);
        }
        // A plain int will do, as the worker thread alone touches it.
        int calls = 0;
    };
    auto failing = std::make_shared<FailOnce>();
    Pipeline pipeline(QStringLiteral("test"), queue, {before, failing, after});
    EventLog log(pipeline);
    pipeline.start();
    ASSERT_TRUE(wait_until([&] { return log.count(QStringLiteral("waiting")) == 2; }));
    finish(pipeline);
    const QStringList events = log.events();
    const QStringList warnings = events.filter(QRegularExpression(QStringLiteral("^WARNING")));
    ASSERT_EQ(warnings.size(), 1);
    // The warning names the stage's actual class, not its base. The expected text is simplified
    // because the log did the same to the line it received.
    EXPECT_EQ(warnings[0], (QStringLiteral("WARNING : Error applying process 'FailOnce' to image ") +
                            failed->to_text() + QStringLiteral(" : mosaic too small *** Image will be ignored"))
                               .simplified());
    EXPECT_EQ(log.count(QStringLiteral("result")), 1);
    EXPECT_EQ(log.count(QStringLiteral("result second")), 1);
    EXPECT_EQ(after->calls, 1);
}

TEST(Pipeline, StopWhileAnItemIsHandledFinishesItThenEnds) {
    SignalingQueue queue;
    queue.put(image_from(QStringLiteral("held")));
    queue.put(image_from(QStringLiteral("never")));
    auto blocking = std::make_shared<BlockingStage>();
    Pipeline pipeline(QStringLiteral("test"), queue, {blocking});
    EventLog log(pipeline);
    pipeline.start();
    // Once this returns the worker is inside the stage, so the stop is sure to fall in the middle
    // of an item.
    blocking->entered.get_future().wait();
    pipeline.stop();
    // The stop message goes out at once, while the item is still in hand.
    EXPECT_EQ(log.events().last(), QStringLiteral("INFO : test stopped"));
    blocking->release.set_value();
    ASSERT_TRUE(pipeline.wait(5000));
    QStringList events;
    for (const QString& event : log.events()) events << without_time(event);
    const QStringList expected{"busy",        "INFO : Start test on held",       "INFO : test stopped",
                               "result held", "INFO : End test on held in _ ms", "waiting"};
    EXPECT_EQ(events, expected);
    // "never" is still queued: after a stop the worker takes no further item.
    EXPECT_EQ(queue.qsize(), 1);
}

TEST(Pipeline, ReplacedFinalStagesTakeTheNextItemsWhileTheOneInHandKeepsItsOwn) {
    SignalingQueue queue;
    auto blocking = std::make_shared<BlockingStage>();
    Pipeline pipeline(QStringLiteral("test"), queue, {blocking});
    EventLog log(pipeline);
    queue.put(image_from(QStringLiteral("a")));
    pipeline.start();
    blocking->entered.get_future().wait();
    auto replacement = std::make_shared<PassStage>();
    // "a" is already inside the blocking stage and "b" is not yet queued, so the replacement must
    // be called exactly once, for "b", while both items give a result.
    pipeline.replace_final_processes({replacement});
    queue.put(image_from(QStringLiteral("b")));
    blocking->release.set_value();
    ASSERT_TRUE(wait_until([&] { return log.count(QStringLiteral("waiting")) == 2; }));
    finish(pipeline);
    EXPECT_EQ(log.count(QStringLiteral("result")), 2);
    EXPECT_EQ(replacement->calls, 1);
}

TEST(Pipeline, NothingFromAStageReachesTheLaterOnesAsNothing) {
    class DropStage : public ImageProcessor {
    public:
        ImagePtr process_image(const QueueItem&) override { return nullptr; }
    };
    class NothingCheck : public ImageProcessor {
    public:
        ImagePtr process_image(const QueueItem& item) override {
            // The flag starts as false, so finding it true also proves that the chain went on to
            // this stage after the null image.
            got_nothing = !image_in(item);
            return image_in(item);
        }
        std::atomic<bool> got_nothing{false};
    };
    SignalingQueue queue;
    queue.put(QStringLiteral("/scan/frame.fits"));
    auto check = std::make_shared<NothingCheck>();
    Pipeline pipeline(QStringLiteral("test"), queue, {std::make_shared<DropStage>(), check});
    EventLog log(pipeline);
    pipeline.start();
    ASSERT_TRUE(wait_until([&] { return log.count(QStringLiteral("waiting")) == 1; }));
    finish(pipeline);
    EXPECT_TRUE(check->got_nothing);
    EXPECT_EQ(log.count(QStringLiteral("result")), 0);
    // A null image is not a failure: the item ends with neither a result nor a warning, but is
    // still framed by its start message and "waiting".
    EXPECT_EQ(log.count(QStringLiteral("WARNING")), 0);
    EXPECT_EQ(log.count(QStringLiteral("INFO : Start test on /scan/frame.fits")), 1);
}
