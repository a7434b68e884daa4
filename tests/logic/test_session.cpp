// Whole sessions: real folders, real worker threads, the real scanner and web server. Runs in
// a network namespace of its own (tests/support/in_private_network.sh): the host address is
// then 127.0.0.1 and nothing leaves the machine.

#include "logic/controller.h"
#include "logic/processing_chain.h"

#include "cli/simulator/frame_writer.h"
#include "cli/simulator/star_field.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/messaging.h"
#include "model/live_data.h"
#include "output/session_store.h"
#include "solving/catalog_stars.h"
#include "temp_home.h"
#include "web_client.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <future>

using namespace nightloom;
using namespace std::chrono_literals;

namespace {

// One port for the server, the test clients and the socket that blocks it.
constexpr int PORT = 18231;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::setup();
        for (const char* name : {"scan", "work", "web"}) QDir(root.path()).mkpath(QLatin1String(name));
        config::set_scan_folder_path(folder("scan"));
        config::set_work_folder_path(folder("work"));
        config::set_web_folder_path(folder("web"));
        config::set_www_server_port_number(PORT);
        config::set_minimum_match_count(10);
        stars.frame_size = cv::Size(640, 480);
        stars.star_count = 120;
        stars.seed = 11;
    }

    QString folder(const char* name) const { return root.filePath(QLatin1String(name)); }
    QString in(const char* name, const QString& file) const { return QDir(folder(name)).filePath(file); }

    // Renders frame index of the session (or of a foreign sky), writes it beside the scan
    // folder and renames it in, as capture software does.
    QString write_frame(int index, std::uint64_t seed = 0, double exposure = simulator::EXPOSURE_TIME,
                        const simulator::TargetCards& target = {},
                        const std::optional<simulator::CaptureCards>& cards = std::nullopt) {
        simulator::StarFieldParameters parameters = stars;
        if (seed) parameters.seed = seed;
        const QString name = QStringLiteral("frame_%1_%2.fits").arg(index).arg(parameters.seed);
        const QString staged = root.filePath(name);
        simulator::write_frame(simulator::render_frame(parameters, index, simulator::FrameLayout::Grey),
                               simulator::FrameFormat::Fits, exposure, staged, cards, target);
        const QString arrived = in("scan", name);
        EXPECT_TRUE(QFile::rename(staged, arrived));
        return arrived;
    }

    // The next notice of a picture (or of the stop); the notices of a new status come between.
    static std::optional<std::string> next_picture_notice(WsClient& browser) {
        for (;;) {
            auto message = browser.read();
            if (message != std::optional<std::string>(R"({"type": "status"})")) return message;
        }
    }

    // Drops a frame in and waits until the scanner reported it and every worker is idle again.
    bool look_at_orion();

    void drop_frame(Controller& controller, int index, std::uint64_t seed = 0,
                    double exposure = simulator::EXPOSURE_TIME, const simulator::TargetCards& target = {},
                    const std::optional<simulator::CaptureCards>& cards = std::nullopt) {
        QSignalSpy queued(&live_data.pre_process_queue, &SignalingQueue::size_changed_signal);
        write_frame(index, seed, exposure, target, cards);
        ASSERT_TRUE(queued.wait(5000)) << "frame " << index << " not reported";
        ASSERT_TRUE(controller.wait_until_idle(30000));
    }

    // A missing file reads as empty bytes, which match none of the expected texts.
    QByteArray data_json() const {
        QFile file(in("web", QStringLiteral("data.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Starts `nightloom-cli run` on the settings of the test and waits for its first stack image.
    void start_run(QProcess& run) {
        const QString waiting_image = QDir(config::get_web_folder_path()).filePath(QStringLiteral("web_image.jpg"));
        QFile::remove(in("work", QStringLiteral("stack_image.jpg")));
        QFile::remove(waiting_image);
        config::save();  // the child reads the same HOME
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(QStringLiteral(NIGHTLOOM_CLI), {QStringLiteral("run")});
        ASSERT_TRUE(run.waitForStarted());
        // The session runs once the waiting image is in place.
        for (int i = 0; i < 100 && !QFile::exists(waiting_image); ++i) QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(waiting_image));
        QThread::msleep(200);
        write_frame(frames_written++);
        for (int i = 0; i < 200 && !QFile::exists(in("work", QStringLiteral("stack_image.jpg"))); ++i)
            QThread::msleep(50);
        ASSERT_TRUE(QFile::exists(in("work", QStringLiteral("stack_image.jpg"))));
    }

    // A session continued from a saved stack of that many frames, each listed.
    static void expect_continued(const DynamicData& data, int frames) {
        EXPECT_EQ(data.stack_size(), frames);
        EXPECT_EQ(data.frame_log().accepted_count(), frames);
        EXPECT_DOUBLE_EQ(data.total_exposure_time(), frames * simulator::EXPOSURE_TIME);
    }

    QStringList work_files() const { return QDir(folder("work")).entryList(QDir::Files, QDir::Name); }

    TempHome home;
    QTemporaryDir root;
    simulator::StarFieldParameters stars;
    int frames_written = 0;
    DynamicData live_data;
};

// Stands for the intake: a star frame for each path, its number after the first "_" of the
// name; a path named held_* waits in the worker until the test lets it go.
class HeldIntake : public ImageProcessor {
public:
    explicit HeldIntake(simulator::StarFieldParameters stars) : _stars(std::move(stars)) {}

    ImagePtr process_image(const QueueItem& item) override {
        const auto* path = std::get_if<QString>(&item);
        if (!path) return image_in(item);
        const QString name = QFileInfo(*path).completeBaseName();
        if (name.startsWith(QLatin1String("held_"))) {
            held.release();
            gate.acquire();
        }
        cv::Mat frame;
        simulator::render_frame(_stars, name.section(QLatin1Char('_'), 1, 1).toInt(), simulator::FrameLayout::Grey)
            .convertTo(frame, CV_32F);
        auto image = std::make_shared<Image>(frame);
        image->ticket = *path;
        image->origin = QStringLiteral("FILE : ") + *path;
        return image;
    }

    QSemaphore held;  // one for each held frame that reached the worker
    QSemaphore gate;  // one for each held frame let go

private:
    const simulator::StarFieldParameters _stars;
};

// Picks the lines by the word WARNING in their text, as the signal delivers a finished line rather
// than a separate level.
QStringList warnings_in(const QSignalSpy& messages) {
    QStringList warnings;
    for (const auto& arguments : messages)
        if (arguments.at(0).toString().contains(QStringLiteral("WARNING"))) warnings << arguments.at(0).toString();
    return warnings;
}

}  // namespace

TEST_F(SessionTest, FramesFlowToTheWebAndWorkFoldersAndBrowsers) {
    Controller controller(live_data);
    EXPECT_EQ(controller.start_www(), Controller::WebServerStart::loopback_only);  // the namespace has loopback only
    EXPECT_TRUE(live_data.web_server_is_running());
    EXPECT_TRUE(QFile::exists(in("web", QStringLiteral("index.html"))));
    WsClient browser(PORT);

    controller.start_session();
    EXPECT_EQ(next_picture_notice(browser),
              std::optional<std::string>(R"({"type": "new_image"})"));  // the waiting image
    EXPECT_EQ(
        data_json(),
        QByteArray(
            R"({"STACK_SIZE": 0, "EXPO": "0:00:00", "FRAMES_ACCEPTED": 0, "FRAMES_REJECTED": 0, "LAST_FWHM": null, )"
            R"("SOLVED": false, "RA_DEG": null, "DEC_DEG": null, "SCALE_ARCSEC": null, "ROTATION_DEG": null, )"
            R"("FOV_DEG": null, "PICTURE_TIME": null, "SESSION": "running", "LAST_FRAMES": [], "STRETCH": 0.18, "BACKGROUND": true, )"
            R"("ANNOTATIONS": true, "NIGHT": false, "REMOTE": true})"));

    for (int index = 0; index < 3; ++index) {
        drop_frame(controller, index);
        EXPECT_EQ(next_picture_notice(browser), std::optional<std::string>(R"({"type": "new_image"})")) << index;
    }
    EXPECT_EQ(live_data.stack_size(), 3);
    // A page cut off from the computer counts its picture's age from the picture's own time.
    const QJsonValue picture_time = QJsonDocument::fromJson(data_json()).object().value(QStringLiteral("PICTURE_TIME"));
    ASSERT_TRUE(picture_time.isDouble()) << data_json().toStdString();
    EXPECT_LE(picture_time.toDouble(), static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
    EXPECT_GT(picture_time.toDouble(), static_cast<double>(QDateTime::currentMSecsSinceEpoch() - 60'000));
    // The newest frame's star size comes last, as measured.
    EXPECT_TRUE(data_json().startsWith(
        R"({"STACK_SIZE": 3, "EXPO": "0:00:30", "FRAMES_ACCEPTED": 3, "FRAMES_REJECTED": 0, "LAST_FWHM": )"))
        << data_json().toStdString();
    EXPECT_EQ(work_files(), QStringList{QStringLiteral("stack_image.jpg")});
    EXPECT_FALSE(QImage(in("web", QStringLiteral("web_image.jpg"))).isNull());

    controller.set_save_every_image(true);
    drop_frame(controller, 3);
    EXPECT_EQ(work_files().size(), 2);
    EXPECT_TRUE(work_files().first().startsWith(QStringLiteral("stack_image-")));
    controller.set_save_every_image(false);

    // Paused: new files are not reported; resumed: no reset, the stack grows on.
    controller.pause_session();
    write_frame(4);
    QThread::msleep(1500);
    QCoreApplication::processEvents();
    EXPECT_EQ(live_data.stack_size(), 4);
    controller.start_session();
    drop_frame(controller, 5);
    EXPECT_EQ(live_data.stack_size(), 5);

    // A frame of another sky is discarded with its warning; the stack goes on.
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    drop_frame(controller, 6, 999);
    ASSERT_EQ(warnings_in(messages).size(), 1);
    EXPECT_TRUE(warnings_in(messages).first().contains(QStringLiteral("Image is DISCARDED")));
    drop_frame(controller, 7);
    EXPECT_EQ(live_data.stack_size(), 6);

    // The final save of a stopped session, then a fresh start resets the stack.
    controller.stop_session();
    controller.save_post_process_result(true);
    ASSERT_TRUE(controller.wait_until_idle(10000));
    EXPECT_EQ(work_files().filter(QStringLiteral("stack_image_final-")).size(), 1);
    controller.start_session();
    EXPECT_EQ(live_data.stack_size(), 0);
    EXPECT_EQ(
        data_json(),
        QByteArray(
            R"({"STACK_SIZE": 0, "EXPO": "0:00:00", "FRAMES_ACCEPTED": 0, "FRAMES_REJECTED": 0, "LAST_FWHM": null, )"
            R"("SOLVED": false, "RA_DEG": null, "DEC_DEG": null, "SCALE_ARCSEC": null, "ROTATION_DEG": null, )"
            R"("FOV_DEG": null, "PICTURE_TIME": null, "SESSION": "running", "LAST_FRAMES": [], "STRETCH": 0.18, "BACKGROUND": true, )"
            R"("ANNOTATIONS": true, "NIGHT": false, "REMOTE": true})"));
    drop_frame(controller, 8);
    EXPECT_EQ(live_data.stack_size(), 1);

    controller.stop_session();
    controller.stop_www();
    EXPECT_TRUE(browser.closed_by_server());
}

TEST_F(SessionTest, FramesArrivingFasterThanTheyStackAreEachStackedOnceAndTheNewestIsShown) {
    constexpr int FRAMES = 12;
    for (const bool save_every_frame : {false, true}) {
        SCOPED_TRACE(save_every_frame ? "every frame saved" : "only the newest saved");
        for (const QString& name : work_files()) QFile::remove(in("work", name));
        QStringList lines;  // outlives the controller, whose end is told too
        Controller controller(live_data);
        controller.set_save_every_image(save_every_frame);
        controller.start_session();
        int deepest_pre_process_queue = 0;
        int deepest_stacker_queue = 0;
        QObject::connect(&live_data.pre_process_queue, &SignalingQueue::size_changed_signal, &controller,
                         [&](int size) { deepest_pre_process_queue = std::max(deepest_pre_process_queue, size); });
        QObject::connect(&live_data.stacker_queue, &SignalingQueue::size_changed_signal, &controller,
                         [&](int size) { deepest_stacker_queue = std::max(deepest_stacker_queue, size); });
        // Collected in this thread: the workers dispatch from theirs, all at once.
        QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, &controller,
                         [&lines](const QString& line) { lines << line; });

        // Rendered first and renamed in all at once: they arrive far faster than they stack.
        QStringList staged;
        for (int index = 0; index < FRAMES; ++index) {
            const QString name =
                QStringLiteral("burst_%1_%2.fits").arg(save_every_frame).arg(index, 2, 10, QLatin1Char('0'));
            staged << root.filePath(name);
            simulator::write_frame(simulator::render_frame(stars, index, simulator::FrameLayout::Grey),
                                   simulator::FrameFormat::Fits, simulator::EXPOSURE_TIME, staged.last());
        }
        QStringList arrived;
        for (const QString& path : staged) {
            arrived << QFileInfo(path).fileName();
            ASSERT_TRUE(QFile::rename(path, in("scan", arrived.last())));
        }
        QElapsedTimer waited;
        waited.start();
        while (live_data.stack_size() < FRAMES && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
        ASSERT_TRUE(controller.wait_until_idle(30000));

        EXPECT_EQ(live_data.stack_size(), FRAMES);
        static const QRegularExpression stacked(QStringLiteral("End stack on FILE : (.*) in "));
        static const QRegularExpression enhanced(QStringLiteral("End post-process on "));
        QStringList stacked_frames;
        int enhancements = 0;
        for (const QString& line : lines) {
            if (const auto match = stacked.match(line); match.hasMatch())
                stacked_frames << QFileInfo(match.captured(1)).fileName();
            if (line.contains(enhanced)) ++enhancements;
        }
        QStringList each_once = stacked_frames;
        each_once.sort();
        EXPECT_EQ(each_once.join(QLatin1Char(' ')).toStdString(), arrived.join(QLatin1Char(' ')).toStdString())
            << "every frame stacked exactly once";
        EXPECT_GT(deepest_pre_process_queue, controller.frames_in_flight()) << "the backlog waits as file names";
        EXPECT_LE(deepest_stacker_queue, controller.frames_in_flight()) << "decoded frames are few";

        ASSERT_NE(live_data.post_processor_result(), nullptr);
        EXPECT_EQ(QFileInfo(live_data.post_processor_result()->ticket.value_or(QString())).fileName(),
                  stacked_frames.last())
            << "the newest stack is shown";
        const QStringList timestamped = work_files().filter(QRegularExpression(QStringLiteral("^stack_image-")));
        if (save_every_frame) {
            EXPECT_EQ(enhancements, FRAMES);
            EXPECT_EQ(timestamped.size(), FRAMES) << "each stack has its file";
        } else {
            EXPECT_LT(enhancements, FRAMES / 2) << "catching up, the stacks in between are not enhanced";
            EXPECT_TRUE(timestamped.isEmpty());
        }
        EXPECT_TRUE(work_files().contains(QStringLiteral("stack_image.jpg")));
        controller.stop_session();
    }
}

TEST_F(SessionTest, FolderErrorsStopTheStartAndLeaveTheSessionStopped) {
    Controller controller(live_data);
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    config::set_scan_folder_path(QString());
    try {
        controller.start_session();
        FAIL() << "the session started";
    } catch (const FolderSetupError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Missing scan folder"));
    }
    EXPECT_TRUE(live_data.session.is_stopped());
    EXPECT_EQ(live_data.stack_size(), 0);
    EXPECT_TRUE(messages.last().at(0).toString().endsWith(
        QStringLiteral("ERROR   : Session start error: Missing scan folder")));

    config::set_scan_folder_path(folder("scan"));
    config::set_work_folder_path(folder("scan"));
    EXPECT_THROW(controller.start_session(), FolderSetupError);
    EXPECT_TRUE(live_data.session.is_stopped());
}

TEST_F(SessionTest, WebServerIsRefusedOnABusyPortBeforeAnythingIsWritten) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress(QStringLiteral("127.0.0.1")), PORT));
    Controller controller(live_data);
    EXPECT_EQ(controller.start_www(), Controller::WebServerStart::port_in_use);
    EXPECT_FALSE(live_data.web_server_is_running());
    EXPECT_FALSE(QFile::exists(in("web", QStringLiteral("index.html"))));
}

TEST_F(SessionTest, EmptyFolderSettingsAndBadPortsAreRefusedAndNothingIsWrittenElsewhere) {
    // The process's current folder holds a page of the user's that must stay untouched.
    QTemporaryDir current;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    {
        QFile page(current.filePath(QStringLiteral("index.html")));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("mine");
    }
    config::set_web_folder_path(QString());
    Controller controller(live_data);
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    try {
        (void)controller.start_www();
        FAIL() << "the web server started";
    } catch (const NightloomException& error) {
        EXPECT_TRUE(error.details.contains(QStringLiteral("web_folder_path"))) << error.details.toStdString();
    }
    EXPECT_FALSE(live_data.web_server_is_running());
    controller.write_stack_info_json();
    const auto image = std::make_shared<Image>(cv::Mat_<std::uint16_t>(4, 4, std::uint16_t{1000}));
    EXPECT_TRUE(controller.save_image(image, QStringLiteral("jpg"), QString(), QStringLiteral("stack_image")).isNull());
    controller.wait_for_pending_saves();
    EXPECT_EQ(QDir(current.path()).entryList(QDir::Files), QStringList{QStringLiteral("index.html")});
    QFile page(current.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), QByteArray("mine"));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/stack_image.jpg")));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().at(0).toString().contains(QStringLiteral("Failed to save image : stack_image.jpg : ")));
    ASSERT_TRUE(QDir::setCurrent(previous));

    config::set_web_folder_path(folder("web"));
    for (const int port : {70000, -1, 0}) {
        config::set_www_server_port_number(port);
        try {
            (void)controller.start_www();
            FAIL() << "the web server started on " << port;
        } catch (const NightloomException& error) {
            EXPECT_TRUE(error.details.contains(QStringLiteral("1 to 65535"))) << port;
        }
        EXPECT_FALSE(live_data.web_server_is_running()) << port;
    }
    // Once set, the web folder is served without a restart.
    config::set_www_server_port_number(PORT);
    EXPECT_EQ(controller.start_www(), Controller::WebServerStart::loopback_only);
    EXPECT_EQ(http_request(PORT, "/").status, 200);
    controller.stop_www();
    // Another web folder chosen while the server is stopped is the one served next.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("web2")));
    config::set_web_folder_path(folder("web2"));
    EXPECT_EQ(controller.start_www(), Controller::WebServerStart::loopback_only);
    EXPECT_EQ(http_request(PORT, "/data.json").status, 200);
    EXPECT_TRUE(QFile::exists(in("web2", QStringLiteral("data.json"))));
    QFile marker(in("web2", QStringLiteral("marker.txt")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(http_request(PORT, "/marker.txt").status, 200);
    controller.stop_www();
}

TEST_F(SessionTest, SessionStartReadsTheSaveFormatKindlyAndRemovesOurUnfinishedFiles) {
    for (const char* name : {"work/NTQstack_image.png", "web/NTQweb_image.jpg", "work/NTQnotes.jpg"}) {
        QFile file(root.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Controller controller(live_data);
    const struct {
        const char* stored;
        const char* used;
        qsizetype warnings;
    } formats[] = {{"JPG", "jpg", 0}, {"tif", "tiff", 0}, {"bmp", "jpg", 1}, {"", "jpg", 1}};
    for (const auto& format : formats) {
        config::set_image_save_format(QLatin1String(format.stored));
        QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
        controller.start_session();
        EXPECT_EQ(config::get_image_save_format(), QLatin1String(format.used)) << format.stored;
        EXPECT_EQ(warnings_in(messages).size(), format.warnings) << format.stored;
        controller.stop_session();
    }
    EXPECT_EQ(work_files(), QStringList{QStringLiteral("NTQnotes.jpg")});
    EXPECT_FALSE(QFile::exists(in("web", QStringLiteral("NTQweb_image.jpg"))));
    // The session saves in the format it fell back on.
    controller.start_session();
    drop_frame(controller, 0);
    EXPECT_TRUE(QFile::exists(in("work", QStringLiteral("stack_image.jpg"))));
}

TEST_F(SessionTest, OnlyUsableExposuresCountAndTheOthersGiveOneWarning) {
    Controller controller(live_data);
    controller.start_session();
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    drop_frame(controller, 0, 0, 10.0);
    drop_frame(controller, 1, 0, -25.0);
    drop_frame(controller, 2, 0, 1e30);
    drop_frame(controller, 3, 0, 20.0);
    EXPECT_EQ(live_data.stack_size(), 4);
    EXPECT_TRUE(data_json().startsWith(
        R"({"STACK_SIZE": 4, "EXPO": "0:00:30", "FRAMES_ACCEPTED": 4, "FRAMES_REJECTED": 0, "LAST_FWHM": )"))
        << data_json().toStdString();
    // One warning at most: a reader may already refuse such a value as unknown.
    EXPECT_LE(warnings_in(messages).filter(QStringLiteral("Exposure time")).size(), 1);
}

TEST_F(SessionTest, SettingsChangedDuringASessionApplyFromTheNextFrame) {
    Controller controller(live_data);
    controller.start_session();
    drop_frame(controller, 0);
    drop_frame(controller, 1);
    EXPECT_EQ(live_data.stack_size(), 2);
    // More matches than these frames have stars: the next frame cannot be aligned.
    config::set_minimum_match_count(1000);
    controller.apply_settings();
    drop_frame(controller, 2);
    EXPECT_EQ(live_data.stack_size(), 2);
    config::set_minimum_match_count(10);
    controller.apply_settings();
    drop_frame(controller, 3);
    EXPECT_EQ(live_data.stack_size(), 3);
}

TEST_F(SessionTest, AWaitingSaveOfAFileNameIsReplacedByANewerOneAndEveryTimestampedSaveIsWritten) {
    Controller controller(live_data);
    // A big PNG keeps the saver busy while the requests below pile up.
    cv::Mat big(2400, 3200, CV_16UC3);
    cv::randu(big, 0, 65535);
    const auto slow = std::make_shared<Image>(big.reshape(1, {2400, 3200, 3}), ColourAxis::last);
    const auto small = std::make_shared<Image>(cv::Mat_<std::uint16_t>(8, 8, std::uint16_t{30000}));
    const QString work = folder("work");
    controller.save_image(slow, QStringLiteral("png"), work, QStringLiteral("slow"));
    for (int i = 0; i < 20; ++i) {
        controller.save_image(small, QStringLiteral("jpg"), work, QStringLiteral("web_image"));
        controller.save_image(small, QStringLiteral("png"), work, QStringLiteral("stack_image"));
        EXPECT_LE(live_data.save_queue.qsize(), 3) << i;  // the slow one may still wait too
    }
    for (int i = 0; i < 3; ++i) {
        controller.save_image(small, QStringLiteral("png"), work, QStringLiteral("stack_image"), true);
        QThread::usleep(10);
    }
    controller.wait_for_pending_saves();
    EXPECT_TRUE(live_data.save_queue.empty());
    QStringList files = work_files();
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral("^stack_image-.*\\.png$"))).size(), 3)
        << files.join(' ').toStdString();
    for (const char* name : {"slow.png", "web_image.jpg", "stack_image.png"})
        EXPECT_TRUE(files.contains(QLatin1String(name)));
}

// A save into a folder that is gone fails within a millisecond, before anyone waits for it.
TEST_F(SessionTest, SavesThatEndedBeforeTheWaitAreNotWaitedFor) {
    Controller controller(live_data);
    const auto image = std::make_shared<Image>(cv::Mat_<std::uint16_t>(8, 8, std::uint16_t{30000}));
    const QString gone = folder("gone");
    controller.save_image(image, QStringLiteral("jpg"), folder("work"), QStringLiteral("stack_image"));
    controller.save_image(image, QStringLiteral("fits"), gone, QStringLiteral("stack_linear"));
    for (int i = 0; i < 200 && !live_data.save_queue.empty(); ++i) QThread::msleep(10);
    QThread::msleep(200);  // the last save ends, and its news waits for this thread
    bool waited_in_vain = false;
    QTimer::singleShot(10s, &controller, [&] {
        waited_in_vain = true;
        controller.save_image(image, QStringLiteral("jpg"), gone, QStringLiteral("unblock"));
    });
    controller.wait_for_pending_saves();
    EXPECT_FALSE(waited_in_vain);
}

// A stopped session is saved and continued by a later program with its frames, its log and
// its exposure; without a saved one, a resume is refused and nothing starts.
TEST_F(SessionTest, AStoppedSessionIsContinuedByTheNextProgram) {
    config::set_autosave_every_frames(2);
    {
        Controller controller(live_data);
        EXPECT_THROW(controller.start_session(true), SessionError);
        EXPECT_TRUE(live_data.session.is_stopped());
        controller.start_session();
        for (int index = 0; index < 3; ++index) drop_frame(controller, index);
        EXPECT_TRUE(QFile::exists(in("work", QStringLiteral("session/manifest.json"))));  // saved at 2 frames
        controller.stop_session();
        ASSERT_TRUE(controller.wait_until_idle(10000));
    }
    DynamicData next_live_data;
    Controller controller(next_live_data);
    controller.start_session(true);
    expect_continued(next_live_data, 3);
    QSignalSpy queued(&next_live_data.pre_process_queue, &SignalingQueue::size_changed_signal);
    write_frame(3);
    ASSERT_TRUE(queued.wait(5000));
    ASSERT_TRUE(controller.wait_until_idle(30000));
    EXPECT_EQ(next_live_data.stack_size(), 4);
    controller.stop_session();
}

// The mount moves from M 42 to a target the frames do not name: M 42's stack, its frames and
// its final images are kept in its folder, whole enough to be continued; the next target's
// images go into a folder of its own, named after where it lies.
TEST_F(SessionTest, ATargetSetAsideKeepsItsFramesAndFinalImagesAndTheNextOneGetsItsOwnFolder) {
    const simulator::TargetCards orion{QStringLiteral("M 42"), std::pair(83.82, -5.39), 3.76, 400};
    const simulator::TargetCards andromeda{QString(), std::pair(10.68, 41.27), 3.76, 400};
    const QString next_folder = QStringLiteral("RA 00h 42m 43.2s Dec +41d 16m 12s");
    {
        Controller controller(live_data);
        QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
        controller.start_session();
        for (int index = 0; index < 3; ++index) drop_frame(controller, index, 0, simulator::EXPOSURE_TIME, orion);
        for (int index = 3; index < 5; ++index) drop_frame(controller, index, 12, simulator::EXPOSURE_TIME, andromeda);
        EXPECT_EQ(live_data.stack_size(), 2);
        const std::vector<FrameReport>& frames = live_data.frame_log().reports();
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[3].verdict, FrameVerdict::reference);
        EXPECT_EQ(frames[3].reason, QStringLiteral("a new target at RA 00h 42m 43.2s Dec +41° 16′ 12″"));
        QStringList told;
        for (const auto& message : messages) told.append(message.at(0).toString());
        EXPECT_EQ(told.filter(QStringLiteral("A new target, RA 00h 42m 43.2s Dec +41° 16′ 12″: the stack of M 42 is "
                                             "set aside and a new one starts"))
                      .size(),
                  1)
            << told.join(QLatin1Char('\n')).toStdString();

        const QDir set_aside(in("work", QStringLiteral("M 42")));
        EXPECT_EQ(set_aside.entryList({QStringLiteral("stack_image_final-*.jpg")}).size(), 1);
        EXPECT_EQ(set_aside.entryList({QStringLiteral("stack_linear_final-*.fits")}).size(), 1);
        const SavedSession saved = load_session(set_aside.path());
        EXPECT_EQ(saved.stack.size, 3);
        ASSERT_EQ(saved.frames.size(), 3u);
        for (int index = 0; index < 3; ++index)
            EXPECT_EQ(saved.frames[index].frame, QStringLiteral("frame_%1_11.fits").arg(index));
        // The next target's picture is its own folder's; the work folder keeps only the first's live ones.
        EXPECT_TRUE(QFile::exists(in("work", next_folder + QStringLiteral("/stack_image.jpg"))));
        EXPECT_EQ(work_files(), QStringList{QStringLiteral("stack_image.jpg")});

        controller.stop_session();
        controller.save_post_process_result(true);
        ASSERT_TRUE(controller.wait_until_idle(10000));
        EXPECT_EQ(QDir(in("work", next_folder)).entryList({QStringLiteral("stack_image_final-*")}).size(), 1);
    }
    {
        // The session continued goes on with the target it left, its images still in its folder;
        // the offer names the target by where it lies.
        const std::optional<SessionSummary> offer = saved_session_summary(folder("work"));
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->object, QStringLiteral("RA 00h 42m 43.2s Dec +41° 16′ 12″"));
        DynamicData resumed_data;
        Controller resumed(resumed_data);
        resumed.start_session(true);
        expect_continued(resumed_data, 2);
        EXPECT_EQ(resumed.output_folder(), in("work", next_folder));
        resumed.stop_session();
    }
    // The set-aside target is continued from its folder with its frames listed.
    config::set_work_folder_path(in("work", QStringLiteral("M 42")));
    DynamicData next_live_data;
    Controller controller(next_live_data);
    controller.start_session(true);
    expect_continued(next_live_data, 3);
    controller.stop_session();
}

// Mono frames through a filter wheel: the target set aside keeps each filter's linear stack,
// though the next target begins with a filter the first never met.
TEST_F(SessionTest, AFilterSessionSetAsideKeepsEachFiltersLinearStack) {
    const auto through = [](const char* filter) {
        return simulator::CaptureCards{QStringLiteral("LIGHT"), -10, 100, QDateTime::currentDateTimeUtc(),
                                       QLatin1String(filter)};
    };
    Controller controller(live_data);
    controller.start_session();
    const simulator::TargetCards orion{QStringLiteral("M 42")};
    drop_frame(controller, 0, 0, simulator::EXPOSURE_TIME, orion, through("L"));
    drop_frame(controller, 1, 0, simulator::EXPOSURE_TIME, orion, through("R"));
    drop_frame(controller, 2, 12, simulator::EXPOSURE_TIME, {QStringLiteral("M 31")}, through("G"));
    EXPECT_EQ(live_data.stack_size(), 1);
    const QDir set_aside(in("work", QStringLiteral("M 42")));
    EXPECT_EQ(set_aside.entryList({QStringLiteral("stack_linear_L_final-*.fits")}).size(), 1);
    EXPECT_EQ(set_aside.entryList({QStringLiteral("stack_linear_R_final-*.fits")}).size(), 1);
    EXPECT_EQ(set_aside.entryList({QStringLiteral("stack_image_final-*.jpg")}).size(), 1);
    controller.stop_session();
}

// Without final images at a stop, a target set aside keeps only its saved stack.
TEST_F(SessionTest, ATargetSetAsideWritesNoFinalImagesWhenAStopWritesNone) {
    config::set_save_on_stop(false);
    Controller controller(live_data);
    controller.start_session();
    for (int index = 0; index < 2; ++index)
        drop_frame(controller, index, 0, simulator::EXPOSURE_TIME, {QStringLiteral("M 42")});
    drop_frame(controller, 2, 12, simulator::EXPOSURE_TIME, {QStringLiteral("M 31")});
    const QDir set_aside(in("work", QStringLiteral("M 42")));
    EXPECT_EQ(set_aside.entryList(QDir::Files), QStringList());
    EXPECT_EQ(load_session(set_aside.path()).frames.size(), 2u);
    controller.stop_session();
}

TEST_F(SessionTest, CommandLineRunStopsOnSigtermWithTheFinalSave) {
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(start_run(run));
    // Sends SIGTERM on Unix; the process must handle it and leave by itself, which NormalExit with
    // code 0 confirms.
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(15000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(work_files().filter(QStringLiteral("stack_image_final-")).size(), 1);
}

TEST_F(SessionTest, CommandLineRunTellsTheBrowsersOfTheFinalImageBeforeLeavingAndFailsWhenItCannotSaveIt) {
    // With the web folder being the work folder, the final image is news for the browsers.
    config::set_web_folder_path(folder("work"));
    QProcess run;
    ASSERT_NO_FATAL_FAILURE(start_run(run));
    // Joins after the first stack image exists, so the wait below concerns the end of the run.
    WsClient browser(PORT);
    run.terminate();
    bool final_seen_before_disconnect = false;
    // Other messages are skipped. The loop ends at the disconnect message or when nothing comes
    // for 10 s, and in that second case the flag stays false.
    while (const auto message = browser.read(10s)) {
        if (*message != R"({"type": "disconnect"})") continue;
        // The file is looked up at the moment the disconnect arrives, which checks the order: save
        // first, then send the browsers away.
        final_seen_before_disconnect = !work_files().filter(QStringLiteral("stack_image_final-")).isEmpty();
        break;
    }
    EXPECT_TRUE(final_seen_before_disconnect);
    ASSERT_TRUE(run.waitForFinished(15000));
    EXPECT_EQ(run.exitCode(), 0);

    // The work folder vanishes during the session: the final save fails, and so does the run.
    QProcess failing;
    ASSERT_NO_FATAL_FAILURE(start_run(failing));
    // Renaming removes the folder from its configured path while the process is running.
    ASSERT_TRUE(QDir(root.path()).rename(QStringLiteral("work"), QStringLiteral("gone")));
    failing.terminate();
    ASSERT_TRUE(failing.waitForFinished(15000));
    // A failed save must give an error code, not a crash, so both the status and the code are
    // checked.
    EXPECT_EQ(failing.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(failing.exitCode(), 0);
}

// The chain handed in has an intake of the test's own, so that the stop meets a frame in the
// intake's hands for certain.
TEST_F(SessionTest, AStopNamesTheFramesInTheIntakeAndWaitingAsLateAndHoldsTheFinalSaveUntilTheyAreOut) {
    auto chain = ProcessingChain::make(live_data, *Controller::profiles().at(Controller::VISUAL_PROFILE));
    const auto intake = std::make_shared<HeldIntake>(stars);
    chain->pre_processor = std::make_unique<Pipeline>(QStringLiteral("pre-process"), live_data.pre_process_queue,
                                                      std::vector<ProcessorPtr>{intake});
    chain->pre_processor->take_slot_per_item(chain->frame_slots);
    chain->intake_stages = nullptr;
    const FrameSlots& frame_slots = chain->frame_slots;
    Controller controller(live_data, std::move(chain));
    controller.start_session();
    const auto arrive = [this](const char* name) {
        QFile file(root.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the intake of this test reads no file");
        file.close();
        ASSERT_TRUE(QFile::rename(file.fileName(), in("scan", QLatin1String(name))));
    };
    arrive("frame_0.fits");
    for (int i = 0; i < 200 && live_data.stack_size() < 1; ++i) QTest::qWait(50);
    ASSERT_TRUE(controller.wait_until_idle(30000));
    arrive("held_1.fits");
    bool reached = false;  // the scanner's news comes through this thread's events
    for (int i = 0; i < 200 && !(reached = intake->held.tryAcquire()); ++i) QTest::qWait(50);
    ASSERT_TRUE(reached);
    arrive("frame_2.fits");
    arrive("frame_3.fits");
    for (int i = 0; i < 200 && live_data.pre_process_queue.qsize() < 2; ++i) QTest::qWait(50);
    ASSERT_EQ(live_data.pre_process_queue.qsize(), 2);

    controller.stop_session();
    controller.save_post_process_result(true);
    EXPECT_EQ(controller.final_save_outcome(), std::nullopt) << "the final save waits for the frame in the intake";
    intake->gate.release();
    ASSERT_TRUE(controller.wait_for_frames_in_flight(30000));
    controller.wait_for_pending_saves();

    QStringList verdicts;
    for (const FrameReport& report : live_data.frame_log().reports())
        verdicts << report.frame + QLatin1Char(' ') + verdict_code(report.verdict);
    EXPECT_EQ(verdicts.join(QStringLiteral(", ")).toStdString(),
              "frame_0.fits reference, frame_2.fits late, frame_3.fits late, held_1.fits late");
    EXPECT_EQ(live_data.stack_size(), 1);
    EXPECT_EQ(controller.final_save_outcome(), std::optional(true));
    EXPECT_EQ(work_files().filter(QStringLiteral("stack_image_final-")).size(), 1);
    EXPECT_EQ(frame_slots.in_use(), 0) << "the frame read after the stop gave its slot back";
}

// A 640x480 camera on the Orion Nebula, a degree wide, its up 40 degrees east of north: the
// real stars there, and plate solving on. False when no index files are installed.
bool SessionTest::look_at_orion() {
    const solving::IndexSet indexes({solving::SYSTEM_INDEX_FOLDER});
    if (indexes.empty()) return false;
    const solving::SkyPosition orion{83.82, -5.39};
    const solving::PlateSolution view = solving::pointing(orion, 3600.0 / 640, 40, false, 640, 480);
    auto real_stars = std::make_shared<std::vector<simulator::FixedStar>>();
    for (const solving::CatalogStar& star : solving::catalog_stars(indexes, orion, 0.7))
        if (const auto pixel = view.pixel_at(star.sky))
            real_stars->push_back({{pixel->x, pixel->y}, 40000.0 * std::pow(10.0, -0.4 * (star.magnitude - 10.0))});
    stars.fixed_stars = real_stars;
    config::set_pixel_scale_arcsec(3600.0 / 640);
    config::set_plate_solving(true);
    return true;
}

TEST_F(SessionTest, TheFieldIsSolvedBesideTheStackingAndWrittenIntoDataJsonAndTheLinearFits) {
    if (!look_at_orion()) GTEST_SKIP() << "no index files installed";
    Controller controller(live_data);
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    controller.start_session();
    const auto annotations = [this] {
        QFile file(in("web", QStringLiteral("annotations.json")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_EQ(annotations(), QStringLiteral(R"({"objects": []})"));
    for (int index = 0; index < 2; ++index) drop_frame(controller, index);

    for (int i = 0; i < 1200 && !controller.field(); ++i) QTest::qWait(50);  // the solver runs at the lowest priority
    ASSERT_TRUE(controller.field());
    const QString json = QString::fromUtf8(data_json());
    EXPECT_TRUE(json.contains(QStringLiteral(R"("SOLVED": true, "RA_DEG": 83.8)"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QStringLiteral(R"("ROTATION_DEG": 4)"))) << json.toStdString();  // 40 degrees
    bool told = false;
    for (const auto& arguments : messages)
        told = told || arguments.at(0).toString().contains(QStringLiteral("Field solved"));
    EXPECT_TRUE(told);
    EXPECT_TRUE(annotations().startsWith(QStringLiteral(R"({"width": 640, "height": 480, "objects": [)")));
    EXPECT_TRUE(annotations().contains(QStringLiteral(R"("name": "M 42 Orion Nebula")")))
        << annotations().toStdString();

    controller.save_linear_stack();
    ASSERT_TRUE(controller.wait_until_idle(10000));
    const QStringList fits = QDir(folder("work")).entryList({QStringLiteral("stack_linear-*.fits")});
    ASSERT_EQ(fits.size(), 1);
    fitsfile* file = nullptr;
    int status = 0;
    char type[FLEN_VALUE] = {};
    fits_open_diskfile(&file, QFile::encodeName(in("work", fits.first())).constData(), READONLY, &status);
    fits_read_keyword(file, "CTYPE1", type, nullptr, &status);
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(type, "'RA---TAN-SIP'");
    controller.stop_session();

    // The field outlives the program: a resume, and a continue from the linear stack, take it up
    // with no solve of their own.
    const SkyWcs solved = *controller.field();
    controller.shutdown();
    config::set_plate_solving(false);
    for (const QString& source : {QString(), in("work", fits.first())}) {
        SCOPED_TRACE(source.toStdString());
        DynamicData next_live_data;
        Controller next(next_live_data);
        if (source.isEmpty())
            next.start_session(true);
        else
            next.continue_saved_stack(source);
        ASSERT_TRUE(next.field());
        // The stack taken up is shown at once, before any frame of this night.
        ASSERT_TRUE(next.wait_until_idle(10000));
        ASSERT_TRUE(next_live_data.post_processor_result());
        EXPECT_EQ(next_live_data.post_processor_result()->stack_record->frame_count, 2);
        EXPECT_NEAR(next.field()->crval[0], solved.crval[0], 1e-9);
        EXPECT_NEAR(next.field()->cd[1][0], solved.cd[1][0], 1e-15);
        EXPECT_EQ(next.field()->a.order, solved.a.order);
        next.stop_session();
        next.shutdown();
    }

    // A stack taken up without its field, its frame count past every count a stack is solved at,
    // is solved at the new night's first frame.
    SavedSession unsolved = load_session(folder("work"));
    unsolved.field.reset();
    unsolved.stack.size = unsolved.stack.record.frame_count = 7;
    QTemporaryDir saved;
    save_session(unsolved, saved.path());
    config::set_plate_solving(true);
    DynamicData next_live_data;
    Controller next(next_live_data);
    next.continue_saved_stack(saved.path());
    ASSERT_FALSE(next.field());
    QSignalSpy queued(&next_live_data.pre_process_queue, &SignalingQueue::size_changed_signal);
    write_frame(2);
    ASSERT_TRUE(queued.wait(5000));
    ASSERT_TRUE(next.wait_until_idle(30000));
    for (int i = 0; i < 1200 && !next.field(); ++i) QTest::qWait(50);  // the solver runs at the lowest priority
    ASSERT_TRUE(next.field());
    EXPECT_NEAR(next.field()->crval[0], solved.crval[0], 0.01);
    next.stop_session();
    next.shutdown();
}

// A filter's first frame starts that filter's stack on the same reference: the field stays solved.
TEST_F(SessionTest, AFilterJoiningLaterKeepsTheSolvedField) {
    if (!look_at_orion()) GTEST_SKIP() << "no index files installed";
    const auto through = [](const char* filter) {
        return simulator::CaptureCards{QStringLiteral("LIGHT"), -10, 100, QDateTime::currentDateTimeUtc(),
                                       QLatin1String(filter)};
    };
    Controller controller(live_data);
    controller.start_session();
    drop_frame(controller, 0, 0, simulator::EXPOSURE_TIME, {}, through("L"));
    for (int i = 0; i < 1200 && !controller.field(); ++i) QTest::qWait(50);  // the solver runs at the lowest priority
    ASSERT_TRUE(controller.field());
    drop_frame(controller, 1, 0, simulator::EXPOSURE_TIME, {}, through("Ha"));
    EXPECT_EQ(live_data.stack_size(), 2);
    EXPECT_TRUE(controller.field());
    controller.stop_session();
}

namespace {
// A command from a page, answered while the GUI thread carries it out: the notices of a new
// status that come meanwhile are passed over.
QJsonObject remote(WsClient& page, const std::string& command, const std::optional<QString>& token,
                   const std::string& more = "") {
    std::string text = R"({"type": "command", "command": ")" + command + '"' + more;
    if (token) text += R"(, "token": ")" + token->toStdString() + '"';
    text += "}";
    auto answer = std::async(std::launch::async, [&] {
        page.send(text);
        for (;;) {
            const auto message = page.read(10s);
            if (!message) return QJsonObject();
            const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(*message)).object();
            if (object.value(QStringLiteral("type")) == QStringLiteral("answer")) return object;
        }
    });
    while (answer.wait_for(5ms) != std::future_status::ready) QCoreApplication::processEvents();
    return answer.get();
}
}  // namespace

TEST_F(SessionTest, APairedPageCommandsTheSessionAndAPageWithoutTheCodeOnlyWatches) {
    Controller controller(live_data);
    ASSERT_EQ(controller.start_www(), Controller::WebServerStart::loopback_only);
    const QString code = controller.pairing_token();
    WsClient phone(PORT);
    WsClient watcher(PORT);
    const auto json_status = [&] { return QJsonDocument::fromJson(data_json()).object(); };
    const auto strength = [&] { return controller.adjustable_stages().autostretch->parameters().strength->number(); };
    const double default_strength = strength();

    // Without the code nothing moves.
    for (const auto& [command, more] : std::vector<std::pair<std::string, std::string>>{
             {"start", ""}, {"stretch_strength", R"(, "value": 0.5)"}, {"night_mode", R"(, "value": true)"}}) {
        const QJsonObject answer = remote(watcher, command, std::nullopt, more);
        EXPECT_EQ(answer.value(QStringLiteral("accepted")), false) << command;
    }
    EXPECT_TRUE(live_data.session.is_stopped());
    EXPECT_EQ(strength(), default_strength);
    EXPECT_FALSE(config::get_night_mode_active());

    QJsonObject answer = remote(phone, "start", code);
    EXPECT_EQ(answer.value(QStringLiteral("accepted")), true);
    EXPECT_TRUE(live_data.session.is_running());
    EXPECT_EQ(answer.value(QStringLiteral("state")).toObject().value(QStringLiteral("SESSION")),
              QStringLiteral("running"));
    EXPECT_EQ(json_status().value(QStringLiteral("SESSION")), QStringLiteral("running"));

    for (int index = 0; index < 3; ++index) drop_frame(controller, index);
    ASSERT_EQ(live_data.stack_size(), 3);
    answer = remote(phone, "drop_last_frame", code);
    EXPECT_EQ(answer.value(QStringLiteral("accepted")), true);
    EXPECT_EQ(live_data.stack_size(), 2);
    const QJsonArray frames =
        answer.value(QStringLiteral("state")).toObject().value(QStringLiteral("LAST_FRAMES")).toArray();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames.last().toObject().value(QStringLiteral("verdict")), QStringLiteral("dropped"));
    EXPECT_TRUE(frames.first().toObject().value(QStringLiteral("fwhm")).isDouble());
    EXPECT_EQ(json_status().value(QStringLiteral("STACK_SIZE")), 2);

    // The strength as the window's slider takes it: within the parameter's range only.
    answer = remote(phone, "stretch_strength", code, R"(, "value": 0.3)");
    EXPECT_EQ(answer.value(QStringLiteral("accepted")), true);
    EXPECT_DOUBLE_EQ(strength(), 0.3);
    EXPECT_EQ(json_status().value(QStringLiteral("STRETCH")), 0.3);
    for (const char* value : {"1.5", "-0.1", "255"}) {
        answer = remote(phone, "stretch_strength", code, std::string(R"(, "value": )") + value);
        EXPECT_EQ(answer.value(QStringLiteral("accepted")), false) << value;
    }
    EXPECT_DOUBLE_EQ(strength(), 0.3);
    EXPECT_EQ(remote(phone, "background_extraction", code, R"(, "value": true)").value(QStringLiteral("accepted")),
              true);
    EXPECT_TRUE(controller.adjustable_stages().background->parameters().active->flag());
    EXPECT_EQ(json_status().value(QStringLiteral("BACKGROUND")), true);
    EXPECT_EQ(remote(phone, "annotations", code, R"(, "value": false)").value(QStringLiteral("accepted")), true);
    EXPECT_FALSE(config::get_show_annotations());
    EXPECT_EQ(json_status().value(QStringLiteral("ANNOTATIONS")), false);

    // A new code: the phone paired with the old one is let go, and the old code opens nothing.
    controller.renew_pairing_token();
    EXPECT_TRUE(phone.closed_by_server(3s));
    WsClient replay(PORT);
    EXPECT_EQ(remote(replay, "stop", code).value(QStringLiteral("accepted")), false);
    EXPECT_TRUE(live_data.session.is_running());
    WsClient paired_again(PORT);
    EXPECT_EQ(remote(paired_again, "stop", controller.pairing_token()).value(QStringLiteral("accepted")), true);
    EXPECT_TRUE(live_data.session.is_stopped());
    EXPECT_EQ(json_status().value(QStringLiteral("SESSION")), QStringLiteral("stopped"));
    EXPECT_FALSE(data_json().contains(controller.pairing_token().toUtf8()));
    controller.stop_www();
}
