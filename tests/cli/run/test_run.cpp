// nightloom-cli run as an observatory computer runs it: refusals at start with the setting to
// mend, and the exit status after a stop by signal, with the final images written or not.
// Each run gets a home folder of its own; the test runs in a network namespace with loopback only.

#include "program_test.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class RunCommand : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        for (const char* name : {"scan", "work", "web"}) ASSERT_TRUE(QDir().mkpath(folder(name)));
    }

    void write_settings(const QString& lines) const {
        QFile file(settings_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("[main]\nscan_folder_path = %1\nwork_folder_path = %2\nweb_folder_path = %3\n")
                        .arg(folder("scan"), folder("work"), folder("web")) +
                    lines)
                       .toUtf8());
    }

    int run_to_end() {
        program.start(QStringLiteral(NIGHTLOOM_CLI), {QStringLiteral("run")});
        EXPECT_TRUE(program.waitForFinished(60000));
        errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // Starts the session (through the given wrapper command, if any), lets it stack a few
    // simulated frames, sends the signal and gives the exit status.
    int stack_then_signal(int signal, const QStringList& wrapper = {}) {
        const QStringList command = wrapper + QStringList{QStringLiteral(NIGHTLOOM_CLI), QStringLiteral("run")};
        program.start(command.first(), command.mid(1));
        EXPECT_TRUE(program.waitForStarted());
        EXPECT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image.jpg"), 30000));
        EXPECT_TRUE(simulate_frames(folder("scan")));
        // The web image's small twin comes with every result (and the work folder may be out of
        // this process's sight, in a mount namespace of the run's own).
        EXPECT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image_preview.jpg"), 60000));
        EXPECT_TRUE(signal_program(signal)) << "the program ended before it was asked to";
        EXPECT_TRUE(program.waitForFinished(60000));
        errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    int final_files(const char* pattern) const {
        return static_cast<int>(QDir(folder("work")).entryList({QLatin1String(pattern)}, QDir::Files).size());
    }

    QByteArray errors;
};

TEST_F(RunCommand, RefusesToStartWithTheSettingToMend) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 8124));
    QFile text_file(QDir(home.path()).filePath(QStringLiteral("notes.fits")));
    ASSERT_TRUE(text_file.open(QIODevice::WriteOnly));
    text_file.write("not an image\n");
    text_file.close();
    const struct {
        const char* settings;  // null: no settings file at all
        const char* problem;
        const char* fix;
    } cases[] = {
        {nullptr, "No scan folder is set", "set scan_folder_path in the settings file"},
        {"www_server_port = 8124\n", "Port 8124 is already in use.", "set www_server_port to a free port"},
        {"use_master_dark = 1\nmaster_dark_file_path = ~/missing.fits\n", "is not a readable image",
         "Set master_dark_file_path to a master dark image, or use_master_dark = 0"},
        {"use_master_dark = 1\nmaster_dark_file_path = ~/notes.fits\n", "is not a readable image",
         "Set master_dark_file_path to a master dark image, or use_master_dark = 0"},
        {"use_master_flat = 1\nmaster_flat_file_path = ~/notes.fits\n", "is not a readable image",
         "Set master_flat_file_path to a master flat image, or use_master_flat = 0"},
        {"use_master_dark = 1\n", "Choose your master dark or switch it off", "master_dark_file_path"},
    };
    for (const auto& c : cases) {
        QFile::remove(settings_path());
        if (c.settings) write_settings(QLatin1String(c.settings));
        EXPECT_EQ(run_to_end(), 1) << c.problem;
        EXPECT_TRUE(errors.contains(c.problem)) << errors.constData();
        EXPECT_TRUE(errors.contains(c.fix)) << errors.constData();
        EXPECT_FALSE(QFile::exists(QDir(folder("web")).filePath(QStringLiteral("index.html"))))
            << "nothing started: " << c.problem;
    }
}

TEST_F(RunCommand, HangUpEndsLikeAStopWithTheFinalImagesWritten) {
    write_settings(QStringLiteral("www_server_port = 8125\nbackground_extraction = 1\nsave_extracted_fits = 1\n"));
    EXPECT_EQ(stack_then_signal(SIGHUP), 0) << errors.constData();
    EXPECT_EQ(final_files("stack_image_final-*.jpg"), 1);
    EXPECT_EQ(final_files("stack_linear_final-*.fits"), 1);
    EXPECT_EQ(final_files("stack_linear_extracted_final-*.fits"), 1) << "the stack without its sky, beside it";
    // One JSON line per frame on the standard output, the first its reference.
    const QList<QByteArray> lines = program.readAllStandardOutput().trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    for (const QByteArray& line : lines) {
        const QJsonObject report = QJsonDocument::fromJson(line).object();
        EXPECT_TRUE(report[QStringLiteral("frame")].toString().startsWith(QStringLiteral("frame_")))
            << line.constData();
        EXPECT_TRUE(report.contains(QStringLiteral("fwhm"))) << line.constData();
    }
    EXPECT_EQ(QJsonDocument::fromJson(lines.first()).object()[QStringLiteral("verdict")].toString(),
              QStringLiteral("reference"));
}

TEST_F(RunCommand, AFinalImageThatDoesNotFitOnTheDiskEndsWithStatusOne) {
    if (const auto reason = small_work_disk_unavailable()) GTEST_SKIP() << reason->toStdString();
    write_settings(QStringLiteral("www_server_port = 8126\n"));
    EXPECT_EQ(stack_then_signal(SIGTERM, with_small_work_disk({})), 1) << errors.constData();
    EXPECT_TRUE(errors.contains("A final image could not be saved")) << errors.constData();
}

}  // namespace
