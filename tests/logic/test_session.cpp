// Whole sessions: real folders, real worker threads, the real scanner and web server. Runs in
// a network namespace of its own (tests/support/in_private_network.sh): the host address is
// then 127.0.0.1 and nothing leaves the machine.

#include "logic/controller.h"

#include "cli/simulator/frame_writer.h"
#include "cli/simulator/star_field.h"
#include "core/config.h"
#include "core/messaging.h"
#include "temp_home.h"
#include "web_client.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

constexpr int PORT = 18231;

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::setup();
        I18n::setup();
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
    QString write_frame(int index, std::uint64_t seed = 0) {
        simulator::StarFieldParameters parameters = stars;
        if (seed) parameters.seed = seed;
        const QString name = QStringLiteral("frame_%1_%2.fits").arg(index).arg(parameters.seed);
        const QString staged = root.filePath(name);
        simulator::write_frame(simulator::render_frame(parameters, index, simulator::FrameLayout::Grey),
                               simulator::FrameFormat::Fits, simulator::EXPOSURE_TIME, staged);
        const QString arrived = in("scan", name);
        EXPECT_TRUE(QFile::rename(staged, arrived));
        return arrived;
    }

    // Drops a frame in and waits until the scanner reported it and every worker is idle again.
    void drop_frame(Controller& controller, int index, std::uint64_t seed = 0) {
        QSignalSpy queued(&DYNAMIC_DATA.pre_process_queue, &SignalingQueue::size_changed_signal);
        write_frame(index, seed);
        ASSERT_TRUE(queued.wait(5000)) << "frame " << index << " not reported";
        ASSERT_TRUE(controller.wait_until_idle(30000));
    }

    QByteArray data_json() const {
        QFile file(in("web", QStringLiteral("data.json")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList work_files() const { return QDir(folder("work")).entryList(QDir::Files, QDir::Name); }

    TempHome home;
    QTemporaryDir root;
    simulator::StarFieldParameters stars;
};

QStringList warnings_in(const QSignalSpy& messages) {
    QStringList warnings;
    for (const auto& arguments : messages)
        if (arguments.at(0).toString().contains(QStringLiteral("WARNING"))) warnings << arguments.at(0).toString();
    return warnings;
}

}  // namespace

TEST_F(SessionTest, FramesFlowToTheWebAndWorkFoldersAndBrowsers) {
    Controller controller;
    EXPECT_THROW(controller.start_www(), WebServerOnLoopback);  // the namespace has loopback only
    EXPECT_TRUE(DYNAMIC_DATA.web_server_is_running);
    EXPECT_TRUE(QFile::exists(in("web", QStringLiteral("index.html"))));
    WsClient browser(PORT);

    controller.start_session();
    EXPECT_EQ(browser.read(), std::optional<std::string>(R"({"type": "new_image"})"));  // the waiting image
    EXPECT_EQ(data_json(), QByteArray(R"({"STACK_SIZE": 0, "EXPO": "0:00:00"})"));

    for (int index = 0; index < 3; ++index) {
        drop_frame(controller, index);
        EXPECT_EQ(browser.read(), std::optional<std::string>(R"({"type": "new_image"})")) << index;
    }
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 3);
    EXPECT_EQ(data_json(), QByteArray(R"({"STACK_SIZE": 3, "EXPO": "0:00:30"})"));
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
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 4);
    controller.start_session();
    drop_frame(controller, 5);
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 5);

    // A frame of another sky is discarded with its warning; the stack goes on.
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    drop_frame(controller, 6, 999);
    ASSERT_EQ(warnings_in(messages).size(), 1);
    EXPECT_TRUE(warnings_in(messages).first().contains(QStringLiteral("Image is DISCARDED")));
    drop_frame(controller, 7);
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 6);

    // The final save of a stopped session, then a fresh start resets the stack.
    controller.stop_session();
    controller.save_post_process_result(true);
    ASSERT_TRUE(controller.wait_until_idle(10000));
    EXPECT_EQ(work_files().filter(QStringLiteral("stack_image_final-")).size(), 1);
    controller.start_session();
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 0);
    EXPECT_EQ(data_json(), QByteArray(R"({"STACK_SIZE": 0, "EXPO": "0:00:00"})"));
    drop_frame(controller, 8);
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 1);

    controller.stop_session();
    controller.stop_www();
    EXPECT_TRUE(browser.closed_by_server());
}

TEST_F(SessionTest, FolderErrorsStopTheStartAndLeaveTheSessionStopped) {
    Controller controller;
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    config::set_scan_folder_path(QString());
    try {
        controller.start_session();
        FAIL() << "the session started";
    } catch (const FolderSetupError& error) {
        EXPECT_EQ(error.message, QStringLiteral("Missing scan folder"));
    }
    EXPECT_TRUE(DYNAMIC_DATA.session.is_stopped());
    EXPECT_EQ(DYNAMIC_DATA.stack_size, 0);
    EXPECT_TRUE(messages.last().at(0).toString().endsWith(QStringLiteral("ERROR   : Session start error: Missing scan folder")));

    config::set_scan_folder_path(folder("scan"));
    config::set_work_folder_path(folder("scan"));
    EXPECT_THROW(controller.start_session(), FolderSetupError);
    EXPECT_TRUE(DYNAMIC_DATA.session.is_stopped());
}

TEST_F(SessionTest, WebServerIsRefusedOnABusyPortBeforeAnythingIsWritten) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress(QStringLiteral("127.0.0.1")), PORT));
    Controller controller;
    EXPECT_THROW(controller.start_www(), PortInUseError);
    EXPECT_FALSE(DYNAMIC_DATA.web_server_is_running);
    EXPECT_FALSE(QFile::exists(in("web", QStringLiteral("index.html"))));
}

TEST_F(SessionTest, CommandLineRunStopsOnSigtermWithTheFinalSave) {
    config::save();  // the child reads the same HOME
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral(NIGHTLOOM_CLI), {QStringLiteral("run")});
    ASSERT_TRUE(run.waitForStarted());
    // The session runs once the waiting image is in place.
    for (int i = 0; i < 100 && !QFile::exists(in("web", QStringLiteral("web_image.jpg"))); ++i) QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(in("web", QStringLiteral("web_image.jpg"))));
    QThread::msleep(200);
    write_frame(0);
    for (int i = 0; i < 200 && !QFile::exists(in("work", QStringLiteral("stack_image.jpg"))); ++i) QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(in("work", QStringLiteral("stack_image.jpg"))));
    run.terminate();
    ASSERT_TRUE(run.waitForFinished(15000));
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(work_files().filter(QStringLiteral("stack_image_final-")).size(), 1);
}
