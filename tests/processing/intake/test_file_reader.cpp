// Reading a reported path: memory guard, the ticket, files that vanish, stay empty or are
// folders, and files still being written, set aside and read again once complete without
// holding up the frames behind them.

#include "image_fixtures.h"
#include "intake_support.h"
#include "message_recorder.h"
#include "temp_home.h"

#include "core/config.h"
#include "core/log.h"
#include "core/signaling_queue.h"
#include "processing/intake/file_reader.h"
#include "readers/disk_image_reader.h"

#include <fitsio.h>
#include <spdlog/sinks/ringbuffer_sink.h>
#include <opencv2/imgcodecs.hpp>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace nightloom;

namespace {
constexpr std::int64_t MiB = 1024 * 1024;
// Answers the reader's question for free memory with 64 GiB, so the memory guard does not step in
// where a test is about something else.
std::int64_t plenty_of_memory() { return 64LL * 1024 * MiB; }

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The pre-process queue in small: paths go in as the scanner would report them, and files
// set aside come back to its end; drained until every expected frame was read.
class IntakeBench {
public:
    // The callback puts paths into the queue, so the queue is declared before the object that
    // holds the callback: members are built in that order and destroyed in reverse, and the queue
    // outlives it.
    explicit IntakeBench(double give_up_after_s)
        : unfinished(std::make_shared<UnfinishedFrames>(0.05, give_up_after_s,
                                                        [this](const QString& path) { queue.put(path); })),
          reader(TestProfile(0.01), 1, unfinished, {}, plenty_of_memory) {}

    // Reads until `count` frames came, or nothing is left to wait for; gives their tickets.
    QStringList drain(int count, std::chrono::seconds limit = std::chrono::seconds(20)) {
        // Ends at the wanted number of frames or at the deadline. A caller that expects no frame
        // therefore waits out the whole limit, which is why such a call passes a short one.
        QStringList tickets;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (tickets.size() < count && std::chrono::steady_clock::now() < deadline) {
            const std::optional<QueueItem> item = queue.try_get(0.05);
            if (!item) continue;
            // No image means that the file was set aside or could not be read. It is not put back
            // here: a file that is set aside returns through the callback, once it has changed.
            if (const ImagePtr image = reader.process_image(*item)) {
                tickets << image->ticket.value_or(QString());
                // A second read of the same path would replace the image here, so duplicates show
                // only in the list of tickets.
                images[image->ticket.value_or(QString())] = image;
            }
        }
        return tickets;
    }

    SignalingQueue queue;
    std::shared_ptr<UnfinishedFrames> unfinished;
    FileReader reader;
    std::map<QString, ImagePtr> images;
};

// The bytes of a small frame in each format the readers know, with enough noise that the
// compressed ones take several pieces.
QByteArray frame_bytes(const QString& folder, const QString& suffix) {
    const QString path = QDir(folder).filePath(QStringLiteral("reference") + suffix);
    // Noise hardly compresses, so the files stay large: the 16-bit frame alone is 200 x 240 x 2 =
    // 96000 bytes, at least six pieces of 16 KiB.
    cv::Mat noise(200, 240, CV_16U);
    cv::randu(noise, 0, 60000);
    if (suffix == QLatin1String(".fits")) {
        fixtures::write_fits(path, noise, USHORT_IMG);
    } else {
        cv::Mat colour(200, 240, CV_8UC3);
        cv::randu(colour, 0, 255);
        EXPECT_TRUE(cv::imwrite(path.toStdString(), suffix == QLatin1String(".tif") ? noise : colour));
    }
    return fixtures::read_bytes(path);
}

// Three ways in which a growing file can mislead a reader: it is caught between two pieces, it
// rests after its first 2880 bytes, which is one FITS block, or it exists for a while with no
// bytes at all.
enum class Writer { pieces, header_then_pause, empty_then_whole };

// Writes the bytes as capture software does, in the calling thread.
void write_slowly(const QString& path, const QByteArray& bytes, Writer writer) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // QFile buffers what it is given. Without the flush the bytes could stay in this process
    // during the pause, and a reader would not see the half-written file that the test wants to
    // show it.
    const auto pause = [&](int ms) {
        file.flush();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    switch (writer) {
        case Writer::pieces:
            // The last piece may be shorter, as mid() stops at the end of the bytes. Closing the
            // file when it goes out of scope writes out whatever is still buffered.
            for (qsizetype at = 0; at < bytes.size(); at += 16 * 1024) {
                file.write(bytes.mid(at, 16 * 1024));
                pause(50);
            }
            break;
        case Writer::header_then_pause:
            file.write(bytes.left(2880));
            pause(500);
            file.write(bytes.mid(2880));
            break;
        case Writer::empty_then_whole:
            pause(500);
            file.write(bytes);
            break;
    }
}
}  // namespace

TEST(FileReader, ReadsTheFileAndTicketsItWithThePathAsReceived) {
    TempHome home;
    const QString path = home.file(QStringLiteral("light.fits"));
    fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG);
    FileReader reader(TestProfile(0.01), 1, {}, {}, plenty_of_memory);
    // The extra "./" names the same file in another spelling. The ticket must keep it as received,
    // while the origin shows the canonical path.
    const QString as_received = QDir(home.path()).filePath(QStringLiteral("./light.fits"));
    const ImagePtr image = reader.process_image(as_received);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ticket, as_received);
    EXPECT_EQ(image->origin, QStringLiteral("FILE : ") + QFileInfo(path).canonicalFilePath());
}

TEST(FileReader, SlowWritersLoseNoFrameAndHoldUpNoneBehindThem) {
    TempHome home;
    // Five seconds before giving up is well above the half-second pauses of the writers, so a slow
    // file is not reported as broken while it still grows.
    IntakeBench bench(5.0);
    MessageRecorder messages;
    std::vector<std::thread> writers;
    QStringList slow;
    std::map<QString, QByteArray> written;
    for (const char* suffix : {".fits", ".png", ".jpg", ".tif"}) {
        const QByteArray bytes = frame_bytes(home.path(), QLatin1String(suffix));
        for (const auto& [writer, name] : {std::pair{Writer::pieces, "pieces"},
                                           {Writer::header_then_pause, "paused"},
                                           {Writer::empty_then_whole, "empty_first"}}) {
            const QString path = home.file(QLatin1String(name) + QLatin1String(suffix));
            // The file is created before its path is queued and before its writer starts, so the
            // reader can meet it empty but not missing.
            fixtures::write_bytes(path, {});
            written[path] = bytes;
            slow << path;
            bench.queue.put(path);  // reported at its creation, as the scanner does
            // std::thread copies its arguments, so the writer does not depend on the path and
            // bytes of this loop turn, which are gone before it ends.
            writers.emplace_back(write_slowly, path, bytes, writer);
        }
    }
    // A frame already complete, behind all of them.
    const QString ready = home.file(QStringLiteral("ready.fits"));
    fixtures::write_fits(ready, fixtures::ramp(8, 8, CV_16U), USHORT_IMG);
    bench.queue.put(ready);

    const QStringList tickets = bench.drain(static_cast<int>(slow.size()) + 1);
    // Joined before the first ASSERT: a failing one returns from the test at once, and destroying
    // a thread that is still joinable ends the whole program.
    for (std::thread& writer : writers) writer.join();
    EXPECT_TRUE(messages.texts(QStringLiteral("ERROR")).isEmpty()) << messages.all().join('\n').toStdString();
    ASSERT_EQ(tickets.size(), slow.size() + 1) << tickets.join('\n').toStdString();
    EXPECT_EQ(tickets.first(), ready) << "the complete frame waited for the slow ones";
    for (const QString& path : slow) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(tickets.count(path), 1);
        // Every pixel as the whole file holds it: nothing filled in for missing data.
        const QString whole = path + QStringLiteral(".whole") + path.mid(path.lastIndexOf(QLatin1Char('.')));
        fixtures::write_bytes(whole, written[path]);
        // The reference is decoded from the same bytes, not taken from the noise they were made
        // from, so the loss of JPEG compression is the same on both sides.
        const ImagePtr expected = read_disk_image(whole);
        ASSERT_TRUE(expected && bench.images[path]);
        EXPECT_EQ(cv::norm(expected->data, bench.images[path]->data, cv::NORM_INF), 0);
    }
}

// The file has its final size from the start, so its size can never tell whether it is complete;
// only its content can.
TEST(FileReader, AFileSizedBeforeItIsFilledIsReadOnceItsWriterFilledIt) {
    TempHome home;
    const QByteArray bytes = frame_bytes(home.path(), QStringLiteral(".fits"));
    const qsizetype half = bytes.size() / 2;
    // Writes into the file as it is, never changing its size.
    const auto write_at = [](const QString& path, qint64 at, const QByteArray& part) {
        // Opened for reading and writing, because write-only access would make Qt truncate the
        // file, and the size must not change.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        file.write(part);
    };
    struct Case {
        const char* name;
        std::function<void(const QString&)> fill;
    };
    const std::vector<Case> cases{{"in order, with a pause half way",
                                   [&](const QString& path) {
                                       // After the first step the header is valid but the second
                                       // half of the file is still zeros: a read at this moment
                                       // could pass for a complete frame with a black lower part.
                                       write_at(path, 0, bytes.left(half));
                                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       write_at(path, half, bytes.mid(half));
                                   }},
                                  {"the header last", [&](const QString& path) {
                                       // The opposite order: the pixels are there while the first
                                       // 2880 bytes are still zeros, so at first the file does not
                                       // even look like FITS.
                                       write_at(path, 2880, bytes.mid(2880));
                                       std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                       write_at(path, 0, bytes.left(2880));
                                   }}};
    const QString whole = home.file(QStringLiteral("whole.fits"));
    fixtures::write_bytes(whole, bytes);
    const ImagePtr expected = read_disk_image(whole);
    ASSERT_TRUE(expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntakeBench bench(5.0);
        MessageRecorder messages;
        const QString path = home.file(QStringLiteral("copy.fits"));
        fixtures::write_bytes(path, QByteArray(bytes.size(), '\0'));
        bench.queue.put(path);
        // The delay gives the reader time to meet the file while it holds nothing but zeros. The
        // thread uses the case and the path by reference, so it must be joined before this loop
        // turn ends.
        std::thread writer([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            c.fill(path);
        });
        const QStringList tickets = bench.drain(1);
        writer.join();
        ASSERT_EQ(tickets, QStringList{path});
        EXPECT_EQ(cv::norm(expected->data, bench.images[path]->data, cv::NORM_INF), 0);
        EXPECT_TRUE(messages.texts(QStringLiteral("ERROR")).isEmpty()) << messages.all().join('\n').toStdString();
        // Waits a full second for a second read: the writer's last change must not bring a frame
        // back that was already delivered.
        EXPECT_TRUE(bench.drain(1, std::chrono::seconds(1)).isEmpty()) << "read once";
    }

    // A whole frame that ends in black rows keeps still: it is read as it is, in the end.
    cv::Mat black_bottom = fixtures::ramp(80, 60, CV_16S);
    // Half of the 80 rows are black, so the pixel data ends in 40 x 60 x 2 = 4800 zero bytes and
    // looks just like a file whose writer has not finished.
    black_bottom.rowRange(40, 80).setTo(0);
    const QString black = home.file(QStringLiteral("black_bottom.fits"));
    fixtures::write_fits(black, black_bottom, SHORT_IMG);
    // This file never changes, so the time to give up is cut to 0.4 s to keep the wait short.
    IntakeBench bench(0.4);
    MessageRecorder messages;
    bench.queue.put(black);
    ASSERT_EQ(bench.drain(1), QStringList{black});
    EXPECT_EQ(cv::norm(bench.images[black]->data, black_bottom, cv::NORM_INF), 0);
    EXPECT_TRUE(messages.texts(QStringLiteral("ERROR")).isEmpty()) << messages.all().join('\n').toStdString();
}

TEST(FileReader, FilesThatVanishAreFoldersStayEmptyOrStayCutShort) {
    TempHome home;
    const QString vanished = home.file(QStringLiteral("renamed_away.fits"));
    const QString folder = home.file(QStringLiteral("night2"));
    QDir().mkpath(folder);
    const QString empty = home.file(QStringLiteral("empty.fits"));
    fixtures::write_bytes(empty, {});
    const QString cut = home.file(QStringLiteral("cut.png"));
    // The first 3000 bytes of the PNG end inside its pixel data, as the noise makes it far longer;
    // the same count must appear in the error.
    fixtures::write_bytes(cut, frame_bytes(home.path(), QStringLiteral(".png")).left(3000));
    const QString notes = home.file(QStringLiteral("notes.txt"));
    fixtures::write_bytes(notes, "observing notes\n");
    // A file that may still be completed is set aside and reported later; the others are settled
    // at the first look. A missing file and a folder give no error at all, as a scanner can report
    // them in normal use.
    struct Case {
        QString path;
        QString error;  // the one error reported, at once or once given up; empty for none
        bool set_aside;
    };
    const std::vector<Case> cases{
        {vanished, {}, false},
        {folder, {}, false},
        {empty, QStringLiteral("empty file"), true},
        {cut, QStringLiteral("truncated file: the PNG data stops inside chunk 'IDAT' after 3000 bytes"), true},
        {notes, QStringLiteral("Input/output error"), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path.toStdString());
        IntakeBench bench(0.4);
        MessageRecorder messages;
        // The reader is called directly and not through the queue, so anything found in the queue
        // at the end was put there by the callback.
        EXPECT_FALSE(bench.reader.process_image(test.path));
        EXPECT_EQ(bench.unfinished->contains(test.path), test.set_aside);
        if (test.set_aside) {
            EXPECT_TRUE(messages.texts(QStringLiteral("ERROR")).isEmpty()) << "reported before it was given up";
            // wait_until only sleeps between looks and runs no event loop, so the error has to
            // arrive without help from this thread.
            EXPECT_TRUE(wait_until([&] { return !messages.texts(QStringLiteral("ERROR")).isEmpty(); }));
            EXPECT_TRUE(bench.unfinished->contains(test.path)) << "no longer watched once reported";
        }
        const QStringList expected =
            test.error.isEmpty()
                ? QStringList{}
                : QStringList{QStringLiteral("Error reading from file %1 : %2").arg(test.path, test.error)};
        // Joined into one string, a second error or a different text makes the comparison fail,
        // and the test output shows both sides in full.
        EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).join('\n').toStdString(), expected.join('\n').toStdString());
        EXPECT_TRUE(bench.queue.empty()) << "handed back although it never changed";
    }
}

TEST(FileReader, WithoutASessionAFileCutShortIsReportedAtOnce) {
    TempHome home;
    const QString cut = home.file(QStringLiteral("cut.jpg"));
    fixtures::write_bytes(cut, frame_bytes(home.path(), QStringLiteral(".jpg")).left(2000));
    // The empty third argument leaves the reader without a place to set files aside. Nothing would
    // look at the file again, so the error cannot wait.
    FileReader reader(TestProfile(0.01), 1, {}, {}, plenty_of_memory);
    MessageRecorder messages;
    EXPECT_FALSE(reader.process_image(cut));
    EXPECT_EQ(
        messages.texts(QStringLiteral("ERROR")).join('\n').toStdString(),
        QStringLiteral("Error reading from file %1 : truncated file: no JPEG end-of-image marker after 2000 bytes")
            .arg(cut)
            .toStdString());
}

TEST(FileReader, GivingUpTakesTenSecondsForObserversLongerForPhotographers) {
    EXPECT_DOUBLE_EQ(UnfinishedFrames::give_up_delay(VisualProfile()), 10.0);
    EXPECT_DOUBLE_EQ(UnfinishedFrames::give_up_delay(PhotoProfile()), 30.0);
}

TEST(FileReader, WaitsWhileMemoryIsShortLoggingEveryLook) {
    TempHome home;
    const QString path = home.file(QStringLiteral("light.fits"));
    fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG);
    auto sink = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(50);
    // Only the message itself is kept, without time or level, so the search below does not depend
    // on the log's layout.
    sink->set_pattern("%v");
    const auto logger = get_logger("nightloom.processing");
    logger->sinks().push_back(sink);
    // Code 3 keeps 2 GiB free; codes beyond the table keep the largest amount.
    for (int code : {3, 9}) {
        int looks = 0;
        // The first two looks find 1.5 GiB, less than the 2 GiB to be kept, and the third finds 4
        // GiB. The reader thus waits twice, which must take at least 0.4 s in total.
        FileReader reader(TestProfile(0.01), code, {}, {}, [&looks] { return ++looks <= 2 ? 1536 * MiB : 4096 * MiB; });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(reader.process_image(path));
        EXPECT_GE(looks, 3);
        EXPECT_GE(seconds_since(start), 0.4);
    }
    // The logger outlives this test, so the sink is taken off again; it is the last one because it
    // was added last.
    logger->sinks().pop_back();
    int waiting_lines = 0;
    for (const std::string& line : sink->last_formatted())
        if (line.find("RAM amount to preserve: 2.000 GiB / Available: 1.500 GiB. Waiting...") != std::string::npos)
            ++waiting_lines;
    // Two codes with two short looks each make four lines, and the same 2.000 GiB in them shows
    // that code 9 falls back to the amount of code 3.
    EXPECT_EQ(waiting_lines, 4);
}

TEST(FileReader, AFrameWhoseWorkingSetDoesNotFitIsRefusedBeforeItIsRead) {
    TempHome home;
    // A sparse file: its header claims 381 MiB of pixels, and the file system holds no more.
    // Through the chain, its float copies and the stack, it would take several gigabytes.
    const QString path = home.file(QStringLiteral("huge.fits"));
    fixtures::write_fits_header_only(path, 20000, 10000);
    // The file is given the length that its header promises, 2880 bytes and two for each pixel, so
    // it is not turned down as cut short before its size in memory is weighed.
    QFile(path).resize(2880 + 20000LL * 10000 * 2);
    // Free memory stays at 2 GiB at each look. Decoding alone, 20000 x 10000 x 2 bytes or 381.470
    // MiB, would fit; it is the need of the whole chain, about 5.9 GiB, that must lead to the
    // refusal.
    FileReader reader(TestProfile(0.01), 0, {}, {}, [] { return 2048 * MiB; });
    MessageRecorder messages;
    EXPECT_FALSE(reader.process_image(path));
    const QStringList errors = messages.texts(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Error reading from file %1 : image of 20000 x 10000 pixels needs "
                                                    "about 5.9")
                                         .arg(path)))
        << errors[0].toStdString();
    EXPECT_TRUE(
        errors[0].contains(QStringLiteral("GiB through the processing chain (381.470 MiB to decode it), more "
                                          "than the 2.")))
        << errors[0].toStdString();
}
