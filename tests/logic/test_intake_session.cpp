// A whole session fed the way real capture software and real users feed it: frames written
// in pieces, with pauses, under temporary names, by a writer that stalls, copied under a second
// name, interleaved with files that are no frames, and the work folder inside the scan folder
// through a link. Every real frame must end in the stack exactly once.

#include "logic/controller.h"

#include "cli/simulator/frame_writer.h"
#include "cli/simulator/star_field.h"
#include "core/config.h"
#include "core/messaging.h"
#include "image_fixtures.h"
#include "model/live_data.h"
#include "temp_home.h"

#include <fitsio.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace nightloom;

namespace {

// The user messages of the session, from whatever thread they come.
class SessionMessages {
public:
    SessionMessages() {
        _connection = QObject::connect(
            &MESSAGE_HUB, &MessageHub::message_signal, &MESSAGE_HUB,
            [this](const QString& line) {
                const QMutexLocker lock(&_mutex);
                _lines << line;
            },
            Qt::DirectConnection);
    }
    ~SessionMessages() { QObject::disconnect(_connection); }
    QStringList containing(const QString& part) const {
        const QMutexLocker lock(&_mutex);
        return _lines.filter(part);
    }

private:
    mutable QMutex _mutex;
    QStringList _lines;
    QMetaObject::Connection _connection;
};

// Writes bytes into the file as it stands, at a place, without changing its size: what a writer
// that set the size first does.
void write_into(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at));
    file.write(bytes);
}

// Writes the first piece, pauses, and so on; the last piece is the rest of the bytes.
void write_in_pieces(const QString& path, const QByteArray& bytes, std::vector<qsizetype> pieces, int pause_ms) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    qsizetype at = 0;
    for (std::size_t i = 0; at < bytes.size(); ++i) {
        const qsizetype piece = pieces[std::min(i, pieces.size() - 1)];
        file.write(bytes.mid(at, piece));
        file.flush();
        at += piece;
        QThread::msleep(pause_ms);
    }
}

// The settings of a session on these folders, and the frames of one sky of 120 stars, each
// made whole in the staging folder.
class SessionSky {
public:
    SessionSky(const QString& scan, const QString& work, const QString& web, QString staging, std::uint64_t seed)
        : _staging(std::move(staging)) {
        config::setup();
        config::set_scan_folder_path(scan);
        config::set_work_folder_path(work);
        config::set_web_folder_path(web);
        config::set_minimum_match_count(10);
        _stars.frame_size = cv::Size(640, 480);
        _stars.star_count = 120;
        _stars.seed = seed;
    }

    QByteArray frame_bytes(int index) const { return _bytes_of(_stars, index); }
    // The same sky behind clouds, or the lens cap on.
    QByteArray starless_frame_bytes(int index) const {
        simulator::StarFieldParameters clouds = _stars;
        clouds.star_count = 0;
        return _bytes_of(clouds, index);
    }

private:
    QByteArray _bytes_of(const simulator::StarFieldParameters& stars, int index) const {
        const QString staged = QDir(_staging).filePath(QStringLiteral("frame_%1.fits").arg(index));
        simulator::write_frame(simulator::render_frame(stars, index, simulator::FrameLayout::Grey),
                               simulator::FrameFormat::Fits, simulator::EXPOSURE_TIME, staged);
        return fixtures::read_bytes(staged);
    }

    QString _staging;
    simulator::StarFieldParameters _stars;
};

}  // namespace

TEST(IntakeSession, EveryFrameWrittenSlowlyOrUnderATemporaryNameIsStackedExactlyOnce) {
    TempHome home;
    QTemporaryDir root;
    const QDir folders(root.path());
    for (const char* name : {"scan/output/work", "web", "staging"}) folders.mkpath(QLatin1String(name));
    const QString scan = folders.filePath(QStringLiteral("scan"));
    const QString work_link = folders.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QFile::link(folders.filePath(QStringLiteral("scan/output/work")), work_link));
    // The work folder passes the folder checks, yet lies in the scan tree.
    const SessionSky sky(scan, work_link, folders.filePath(QStringLiteral("web")),
                         folders.filePath(QStringLiteral("staging")), 11);
    const auto in_scan = [&](const QString& name) { return QDir(scan).filePath(name); };
    const QString hostile_source = folders.filePath(QStringLiteral("staging/compressed.fits"));
    fixtures::write_compressed_fits(hostile_source, fixtures::ramp(40, 48, CV_16U), {}, RICE_1);

    DynamicData live_data;
    Controller controller(live_data);
    SessionMessages messages;
    controller.start_session();

    QStringList frames;
    std::atomic<bool> captured{false};
    std::thread capture([&] {
        const auto junk = [&](int batch) {
            for (int i = 0; i < 20; ++i)
                fixtures::write_bytes(in_scan(QStringLiteral("notes_%1_%2.txt").arg(batch).arg(i)), "seeing 3/5\n");
        };
        // The first frame, whole, renamed into place.
        frames << in_scan(QStringLiteral("light_0.fits"));
        fixtures::write_bytes(folders.filePath(QStringLiteral("staging/light_0.fits")), sky.frame_bytes(0));
        QFile::rename(folders.filePath(QStringLiteral("staging/light_0.fits")), frames.last());
        junk(0);
        // In 64 KB pieces every 50 ms, under its own name.
        frames << in_scan(QStringLiteral("light_1.fits"));
        write_in_pieces(frames.last(), sky.frame_bytes(1), {64 * 1024}, 50);
        QDir(scan).mkdir(QStringLiteral("night2"));
        // The header first, then a pause of half a second.
        frames << in_scan(QStringLiteral("light_2.fits"));
        write_in_pieces(frames.last(), sky.frame_bytes(2), {2880, 1 << 30}, 500);
        fixtures::write_bytes(in_scan(QStringLiteral("broken.fits")),
                              fixtures::with_fits_card(fixtures::read_bytes(hostile_source), "ZTILE1", "0"));
        // Under a download suffix, renamed once complete.
        frames << in_scan(QStringLiteral("light_3.fits"));
        write_in_pieces(frames.last() + QStringLiteral(".part"), sky.frame_bytes(3), {128 * 1024}, 30);
        QFile::rename(frames.last() + QStringLiteral(".part"), frames.last());
        junk(1);
        fixtures::write_bytes(in_scan(QStringLiteral("guide.log.tmp")), "guiding\n");
        // Created empty, filled a while later.
        frames << in_scan(QStringLiteral("light_4.fits"));
        fixtures::write_bytes(frames.last(), {});
        QThread::msleep(600);
        fixtures::write_bytes(frames.last(), sky.frame_bytes(4));
        // Under a temporary prefix, renamed once complete.
        frames << in_scan(QStringLiteral("light_5.fits"));
        write_in_pieces(in_scan(QStringLiteral("tmp_light_5.fits")), sky.frame_bytes(5), {256 * 1024}, 100);
        QFile::rename(in_scan(QStringLiteral("tmp_light_5.fits")), frames.last());
        captured = true;
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline && !(captured && live_data.stack_size() >= 6)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    capture.join();
    ASSERT_TRUE(controller.wait_until_idle(30000));
    QThread::msleep(1500);  // a late duplicate would show up by now
    ASSERT_TRUE(controller.wait_until_idle(30000));

    EXPECT_EQ(live_data.stack_size(), 6);
    for (const QString& frame : frames) {
        SCOPED_TRACE(frame.toStdString());
        const QString real = QFileInfo(frame).canonicalFilePath();
        EXPECT_EQ(messages.containing(QStringLiteral("Successful image read from FILE : ") + real).size(), 1);
        EXPECT_TRUE(messages.containing(QStringLiteral("Error reading from file ") + real).isEmpty());
    }
    EXPECT_EQ(messages.containing(QStringLiteral("Successful image read from")).size(), 6)
        << "only the frames are read: no stack image, no junk";
    EXPECT_TRUE(messages.containing(QStringLiteral("notes_")).isEmpty()) << "sidecars are passed over quietly";
    EXPECT_EQ(messages.containing(QStringLiteral("broken.fits : invalid compressed image")).size(), 1);
    EXPECT_TRUE(messages.containing(QStringLiteral("night2")).isEmpty());
    EXPECT_TRUE(messages.containing(QStringLiteral("guide.log.tmp")).isEmpty());
    EXPECT_TRUE(QFile::exists(QDir(work_link).filePath(QStringLiteral("stack_image.jpg"))));
    controller.stop_session();
}

TEST(IntakeSession, AFrameWhoseWriterStallsIsReadLateAndACopyIsStackedOnce) {
    TempHome home;
    QTemporaryDir root;
    const QDir folders(root.path());
    for (const char* name : {"scan", "work", "web", "staging"}) folders.mkpath(QLatin1String(name));
    const QString scan = folders.filePath(QStringLiteral("scan"));
    const SessionSky sky(scan, folders.filePath(QStringLiteral("work")), folders.filePath(QStringLiteral("web")),
                         folders.filePath(QStringLiteral("staging")), 12);
    const QString first = QDir(scan).filePath(QStringLiteral("light_0.fits"));
    const QString stalled = QDir(scan).filePath(QStringLiteral("light_1.fits"));
    const QString copy = QDir(scan).filePath(QStringLiteral("light_0_copy.fits"));
    const QByteArray stalled_bytes = sky.frame_bytes(1);

    DynamicData live_data;
    Controller controller(live_data);
    SessionMessages messages;
    controller.start_session();
    const auto process_until = [&](const std::function<bool()>& condition, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        return condition();
    };
    fixtures::write_bytes(folders.filePath(QStringLiteral("staging/light_0.fits")), sky.frame_bytes(0));
    QFile::rename(folders.filePath(QStringLiteral("staging/light_0.fits")), first);
    // Half the frame, then nothing for longer than the reader waits.
    QFile writer(stalled);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write(stalled_bytes.left(stalled_bytes.size() / 2));
    writer.flush();
    const QString stalled_error = QStringLiteral("Error reading from file ") + QFileInfo(stalled).canonicalFilePath();
    ASSERT_TRUE(process_until([&] { return !messages.containing(stalled_error).isEmpty(); }, 30));
    EXPECT_EQ(live_data.stack_size(), 1);
    // The writer finishes after all, and the first frame is copied under a second name.
    writer.write(stalled_bytes.mid(stalled_bytes.size() / 2));
    writer.close();
    ASSERT_TRUE(QFile::copy(first, copy));
    ASSERT_TRUE(process_until(
        [&] {
            return live_data.stack_size() >= 2 &&
                   !messages.containing(QStringLiteral("holds the same pixels")).isEmpty();
        },
        30));
    ASSERT_TRUE(controller.wait_until_idle(30000));

    EXPECT_EQ(live_data.stack_size(), 2);
    EXPECT_EQ(messages.containing(QStringLiteral("File %1 arrived late: read after all").arg(stalled)).size(), 1);
    EXPECT_EQ(messages.containing(stalled_error).size(), 1);
    EXPECT_EQ(messages
                  .containing(
                      QStringLiteral("File %1 holds the same pixels as %2: the frame is stacked once").arg(copy, first))
                  .size(),
              1);
    controller.stop_session();
}

TEST(IntakeSession, ABadFirstFrameOrACopyOntoAShareSpoilsNothing) {
    struct Case {
        const char* name;
        // Writes the night's frames into the scan folder; gives the frames that must be stacked.
        // It may wait until the session has logged a number of frames.
        std::function<int(const SessionSky&, const QDir& scan, const std::function<void(int)>& wait_for_reports)> capture;
        std::vector<QString> messages;  // each in the session's messages exactly once
        int reports;                    // lines of the frame log: one for each frame that came
    };
    const auto good_frames = [](const SessionSky& sky, const QDir& scan, int from, int to) {
        for (int i = from; i <= to; ++i)
            fixtures::write_bytes(scan.filePath(QStringLiteral("light_%1.fits").arg(i)), sky.frame_bytes(i));
    };
    // Sized first, its bytes written later: a Windows copy onto a Samba share.
    const auto preallocated = [&](bool header_last) {
        return [=](const SessionSky& sky, const QDir& scan, const std::function<void(int)>&) {
            const QString first = scan.filePath(QStringLiteral("light_0.fits"));
            const QByteArray bytes = sky.frame_bytes(0);
            fixtures::write_bytes(first, QByteArray(bytes.size(), '\0'));
            QThread::msleep(200);
            const qsizetype split = header_last ? 2880 : bytes.size() / 2;
            write_into(first, header_last ? split : 0, header_last ? bytes.mid(split) : bytes.left(split));
            good_frames(sky, scan, 1, 3);
            QThread::msleep(700);
            write_into(first, header_last ? 0 : split, header_last ? bytes.left(split) : bytes.mid(split));
            return 4;
        };
    };
    const std::vector<Case> cases{
        {"a starless first frame",
         [&](const SessionSky& sky, const QDir& scan, const std::function<void(int)>& wait_for_reports) {
             // First in the session's eyes too: read after the good frames, it would only fail.
             fixtures::write_bytes(scan.filePath(QStringLiteral("light_0.fits")), sky.starless_frame_bytes(0));
             wait_for_reports(1);
             good_frames(sky, scan, 1, 3);
             return 3;
         },
         {QStringLiteral("Reference image light_0.fits is replaced by ")},
         4},
        {"a first frame still zero-filled when it is seen", preallocated(false), {}, 4},
        {"a first frame whose header comes last", preallocated(true), {}, 4},
        {"frames written anew in place",
         [&](const SessionSky& sky, const QDir& scan, const std::function<void(int)>& wait_for_reports) {
             good_frames(sky, scan, 0, 2);
             // Once read and seen keeping still, copied over: another frame under light_1's
             // name, and light_2's own bytes again. Copied before a listing saw it whole,
             // light_2 would rightly be one frame.
             wait_for_reports(3);
             QThread::msleep(1000);
             fixtures::write_bytes(scan.filePath(QStringLiteral("light_1.fits")), sky.frame_bytes(3));
             fixtures::write_bytes(scan.filePath(QStringLiteral("light_2.fits")), sky.frame_bytes(2));
             return 4;
         },
         {QStringLiteral("holds the same pixels as")},
         5},
        {"frames overwritten under one name every half second",
         [&](const SessionSky& sky, const QDir& scan, const std::function<void(int)>&) {
             std::vector<QByteArray> frames;
             for (int i = 0; i < 6; ++i) frames.push_back(sky.frame_bytes(i));
             for (const QByteArray& frame : frames) {
                 fixtures::write_bytes(scan.filePath(QStringLiteral("live.fits")), frame);
                 QThread::msleep(500);
             }
             return 6;
         },
         {},
         6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        QTemporaryDir root;
        const QDir folders(root.path());
        for (const char* name : {"scan", "work", "web", "staging"}) folders.mkpath(QLatin1String(name));
        const QDir scan(folders.filePath(QStringLiteral("scan")));
        const SessionSky sky(scan.path(), folders.filePath(QStringLiteral("work")),
                             folders.filePath(QStringLiteral("web")), folders.filePath(QStringLiteral("staging")), 13);
        DynamicData live_data;
        Controller controller(live_data);
        SessionMessages messages;
        controller.start_session();
        std::atomic<int> expected{-1};
        // The frame log lives on this thread; the capture thread sees its length through this.
        std::atomic<std::size_t> reports_seen{0};
        const auto wait_for_reports = [&](int count) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < until && reports_seen < static_cast<std::size_t>(count))
                QThread::msleep(10);
        };
        std::thread capture([&] { expected = c.capture(sky, scan, wait_for_reports); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline && !(expected >= 0 && live_data.stack_size() >= expected)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            reports_seen = live_data.frame_log().reports().size();
            QThread::msleep(10);
        }
        capture.join();
        ASSERT_TRUE(controller.wait_until_idle(30000));
        // A rewrite is seen only once the file kept still for a listing or two: on a loaded
        // machine that takes a while.
        const auto reports_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < reports_deadline &&
               live_data.frame_log().reports().size() < static_cast<std::size_t>(c.reports)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        QThread::msleep(1500);  // a late or second read would show up by now
        ASSERT_TRUE(controller.wait_until_idle(30000));

        EXPECT_EQ(live_data.stack_size(), expected.load()) << "every good frame is stacked";
        EXPECT_TRUE(messages.containing(QStringLiteral("Error reading")).isEmpty())
            << messages.containing(QStringLiteral("Error reading")).join('\n').toStdString();
        for (const QString& message : c.messages)
            EXPECT_EQ(messages.containing(message).size(), 1) << message.toStdString();
        EXPECT_EQ(live_data.frame_log().reports().size(), static_cast<std::size_t>(c.reports));
        controller.stop_session();
    }
}
