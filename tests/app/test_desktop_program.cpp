// The desktop program as a user starts it: command line, sessions and servers asked for on
// the command line, SIGTERM, and the demonstration. Each run gets a home folder of its own and
// the offscreen platform; the whole test runs in a network namespace with loopback only.

#include "program_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Adds a temporary folder and ways to drive the program to the base fixture. Tests of a run that
// ends by itself call run(); those of a lasting one start program themselves and end it with
// terminate(). output and errors hold the latest run's text, not a running total.
class DesktopProgram : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(temp.isValid());
        // Extends the environment the base class has prepared, so its SetUp() has to come first.
        QProcessEnvironment environment = program.processEnvironment();
        // Keeps what the program writes to the system's temporary folder inside temp, where the
        // tests on the demo's folders and the rescued stack look for it.
        environment.insert(QStringLiteral("TMPDIR"), temp.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
    }

    // Replaces the whole file. A failed ASSERT returns from this helper alone, not from the test
    // that called it.
    void write_settings(const QString& lines) const {
        QFile file(settings_path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("[main]\n") + lines).toUtf8());
    }

    void write_folder_settings() const {
        for (const char* name : {"scan", "work", "web"}) ASSERT_TRUE(QDir().mkpath(folder(name)));
        write_settings(QStringLiteral("scan_folder_path = %1\nwork_folder_path = %2\nweb_folder_path = %3\n"
                                      "www_dedicated_folder = 1\n")
                           .arg(folder("scan"), folder("work"), folder("web")));
    }

    // The placeholder makes a missing file differ from an empty one, so a comparison also notices
    // a settings file that was created where there was none.
    QByteArray settings_bytes() const {
        QFile file(settings_path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    // Runs to the end; gives the exit code.
    int run(const QStringList& arguments, int timeout_ms = 60000) {
        program.start(QStringLiteral(NIGHTLOOM), arguments);
        EXPECT_TRUE(program.waitForFinished(timeout_ms)) << qPrintable(arguments.join(' '));
        output = program.readAllStandardOutput();
        errors = program.readAllStandardError();
        // A crash or a kill gives -1, which no test expects, so it cannot pass for an ordinary
        // exit code.
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    // SIGTERM, as a service manager or Ctrl+C would stop the program; gives the exit code.
    int terminate() {
        // EXPECT rather than ASSERT, as a function that returns a value cannot use the latter; the
        // steps after it run even when the signal could not be sent.
        EXPECT_TRUE(signal_program(SIGTERM)) << "the program ended before it was asked to";
        EXPECT_TRUE(program.waitForFinished(60000));
        // Standard output is left unread, for a test that wants the log to fetch it from program
        // afterwards.
        errors = program.readAllStandardError();
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }

    QTemporaryDir temp;
    QByteArray output;
    QByteArray errors;
};

// A wrong command line has to end with 2, a request for information with 0. Qt's own -platform
// option counts as wrong here, as do a stray word and a value after --demo.
TEST_F(DesktopProgram, CommandLine) {
    const struct {
        QStringList arguments;
        int code;
    } cases[] = {
        {{QStringLiteral("--bogus")}, 2},
        {{QStringLiteral("extra")}, 2},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, 2},
        {{QStringLiteral("--demo"), QStringLiteral("now")}, 2},
        {{QStringLiteral("--version")}, 0},
        {{QStringLiteral("-h")}, 0},
    };
    // The order of the cases matters: output keeps the last run alone, so the three checks below
    // read the text of -h.
    for (const auto& c : cases) EXPECT_EQ(run(c.arguments), c.code) << qPrintable(c.arguments.join(' '));
    EXPECT_TRUE(output.contains("--demo"));
    EXPECT_TRUE(output.contains("Start session on application startup"));
    EXPECT_TRUE(output.contains("Examples:"));
    EXPECT_EQ(run({QStringLiteral("--version")}), 0);
    EXPECT_TRUE(output.startsWith("nightloom 1.")) << output.constData();
}

TEST_F(DesktopProgram, WithoutADisplayItSaysSoAndPointsToTheCommandLineCompanion) {
    const struct {
        const char* display;  // empty: not set
        const char* says;
    } cases[] = {
        {"", "DISPLAY and WAYLAND_DISPLAY are not set"},
        {":4711", "the display :4711 could not be opened"},  // an SSH session's stale forwarding
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        QProcessEnvironment environment = program.processEnvironment();
        // SetUp() chose the offscreen platform, which needs no display, so it has to go as well.
        // Removing DISPLAY each time also clears what an earlier case has set.
        for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QLatin1String(variable));
        if (*c.display != '\0') environment.insert(QStringLiteral("DISPLAY"), QLatin1String(c.display));
        program.setProcessEnvironment(environment);
        EXPECT_EQ(run({QStringLiteral("-s")}), 1) << errors.constData();
        // For the first case the whole text is "nightloom: no display was found (DISPLAY and
        // WAYLAND_DISPLAY are not set)."
        EXPECT_TRUE(errors.contains(QByteArray("nightloom: no display was found (") + c.says + ")."))
            << errors.constData();
        EXPECT_TRUE(errors.contains("nightloom-cli run")) << errors.constData();
    }
}

TEST_F(DesktopProgram, ALogFileThatCannotBeOpenedCostsTheFileNotTheProgram) {
    // A folder cannot be opened for writing whoever runs the test, which missing permissions would
    // not ensure for root.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("nightloom.log")));  // a folder of that name
    // No folder set: the session asked for cannot start, and says which setting to make.
    write_settings(QStringLiteral("lang = en\nscan_folder = /data/scan\n"));
    // The status comes from the session that cannot start; the log file alone must not end the
    // program.
    EXPECT_EQ(run({QStringLiteral("-s")}), 1) << errors.constData();
    EXPECT_TRUE(output.contains("Cannot write the log file")) << output.constData();
    // The misspelt key is reported through the window's log, once.
    EXPECT_EQ(output.count("Settings file: Setting scan_folder = '/data/scan'"), 1) << output.constData();
    // The advice names the correct key, scan_folder_path, on standard error, while the misspelt
    // one is reported on standard output.
    EXPECT_TRUE(errors.contains("scan_folder_path")) << errors.constData();
}

TEST_F(DesktopProgram, SessionThatCannotStartEndsTheProgramWithItsDetails) {
    write_folder_settings();
    // Removed after the settings were written, so the setting is present and the folder it names
    // is not.
    ASSERT_TRUE(QDir(folder("scan")).removeRecursively());
    EXPECT_EQ(run({QStringLiteral("-s")}), 1);
    EXPECT_TRUE(errors.contains("session could not start")) << errors.constData();
    EXPECT_TRUE(errors.contains(folder("scan").toUtf8())) << errors.constData();
}

TEST_F(DesktopProgram, ServerOnABusyPortEndsTheProgramWithItsDetails) {
    // Holds the port until the test returns, so it is still taken while the program tries it. The
    // number has to match the one in the settings below.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::Any, 8123));
    ASSERT_TRUE(QDir().mkpath(folder("web")));
    write_settings(QStringLiteral("www_server_port = 8123\nweb_folder_path = %1\n").arg(folder("web")));
    EXPECT_EQ(run({QStringLiteral("-w")}), 1);
    EXPECT_TRUE(errors.contains("Port 8123 is already in use.")) << errors.constData();
}

TEST_F(DesktopProgram, TerminationWritesTheFinalSaveBeforeEnding) {
    write_folder_settings();
    program.start(QStringLiteral(NIGHTLOOM), {QStringLiteral("-s")});
    ASSERT_TRUE(program.waitForStarted());
    // The session prepares the web folder just before its scanner starts; frames keep coming
    // for a few seconds, as from a camera, so the scanner sees some of them.
    ASSERT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image.jpg"), 30000));
    ASSERT_TRUE(simulate_frames(folder("scan")));
    // Waits for a first stack, so that there is something to save when the signal comes.
    ASSERT_TRUE(wait_for_file(folder("work"), QStringLiteral("stack_image.jpg"), 60000));
    EXPECT_EQ(terminate(), 0) << errors.constData();
    // Exactly one: a missing final save and a repeated one both fail.
    EXPECT_EQ(QDir(folder("work")).entryList({QStringLiteral("stack_image_final-*.jpg")}).size(), 1);
}

TEST_F(DesktopProgram, AFinalImageThatDoesNotFitOnTheDiskEndsWithStatusOne) {
    // Not each machine can provide the small disk; the test is then skipped with the reason
    // instead of failing.
    if (const auto reason = small_work_disk_unavailable()) GTEST_SKIP() << reason->toStdString();
    write_folder_settings();
    // The wrapped command comes back as one list, its first entry the program to start and the
    // rest the arguments.
    const QStringList command = with_small_work_disk({QStringLiteral(NIGHTLOOM), QStringLiteral("-s")});
    program.start(command.first(), command.mid(1));
    ASSERT_TRUE(program.waitForStarted());
    ASSERT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image.jpg"), 30000));
    ASSERT_TRUE(simulate_frames(folder("scan")));
    // The work folder is out of sight here; the web image's small twin comes with every result.
    ASSERT_TRUE(wait_for_file(folder("web"), QStringLiteral("web_image_preview.jpg"), 60000));
    // Status 1 tells a lost final image from both a clean end (0) and a crash (-1).
    EXPECT_EQ(terminate(), 1) << errors.constData();
    const QByteArray log = program.readAllStandardOutput();
    EXPECT_TRUE(log.contains("A final image could not be saved")) << log.constData();
    // temp is the program's TMPDIR, so this is where the stack turns up when the work folder has
    // no room for it.
    EXPECT_EQ(QDir(temp.path()).entryList({QStringLiteral("stack_linear_final-*.fits")}).size(), 1)
        << "the stack is kept in the temporary folder";
}

TEST_F(DesktopProgram, DemoStacksInTemporaryFoldersAndLeavesTheSettingsAlone) {
    // The run without a settings file has to come first, as the file written for the second stays.
    for (const bool with_settings_file : {false, true}) {
        SCOPED_TRACE(with_settings_file ? "settings file" : "first run");
        if (with_settings_file) write_settings(QStringLiteral("lang = en\nwork_folder_path = /nowhere\n"));
        const QByteArray before = settings_bytes();
        program.start(QStringLiteral(NIGHTLOOM), {QStringLiteral("--demo")});
        ASSERT_TRUE(program.waitForStarted());
        QString demo;
        // The folder's full name is not known beforehand, so it is found by its prefix, looking
        // every 100 ms for up to 20 s.
        for (int waited = 0; demo.isEmpty() && waited < 20000; waited += 100) {
            const QStringList found = QDir(temp.path()).entryList({QStringLiteral("nightloom-demo-*")}, QDir::Dirs);
            if (!found.isEmpty()) demo = QDir(temp.path()).filePath(found.first());
            QTest::qWait(100);
        }
        ASSERT_FALSE(demo.isEmpty());
        // Not an ASSERT: even when no stack appears, the program is still asked to end and its
        // traces are checked.
        EXPECT_TRUE(
            wait_for_file(QDir(demo).filePath(QStringLiteral("work")), QStringLiteral("stack_image.jpg"), 120000))
            << "a simulated frame was stacked";
        EXPECT_EQ(terminate(), 0) << errors.constData();
        EXPECT_EQ(settings_bytes(), before);
        // A demo that ends in good order takes its folders with it, unlike the killed one in the
        // test further down.
        EXPECT_TRUE(QDir(temp.path()).entryList({QStringLiteral("nightloom-demo-*")}, QDir::Dirs).isEmpty());
    }
}

// The processes whose command line names the folder.
QStringList processes_naming(const QString& folder) {
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // Entries of /proc that are no processes, and processes that end during the walk, give no
        // readable command line and are passed over.
        QFile command_line(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command_line.open(QIODevice::ReadOnly) && command_line.readAll().contains(folder.toLocal8Bit()))
            found << pid;
    }
    return found;
}

// SIGKILL leaves the program no chance to run code of its own, so its simulator has to end without
// being told, and the folders stay behind for the next demo to clear.
TEST_F(DesktopProgram, AKilledDemoTakesItsSimulatorWithIt) {
    program.start(QStringLiteral(NIGHTLOOM), {QStringLiteral("--demo")});
    ASSERT_TRUE(program.waitForStarted());
    QString scan;
    // Two things have to appear in turn: the demo's folder, then a process that names its scan
    // folder. Killing the program earlier would prove nothing about the simulator.
    for (int waited = 0; waited < 60000; waited += 100) {
        const QStringList found = QDir(temp.path()).entryList({QStringLiteral("nightloom-demo-*")}, QDir::Dirs);
        if (!found.isEmpty()) scan = QDir(QDir(temp.path()).filePath(found.first())).filePath(QStringLiteral("scan"));
        if (!scan.isEmpty() && !processes_naming(scan).isEmpty()) break;
        QTest::qWait(100);
    }
    ASSERT_FALSE(processes_naming(scan).isEmpty()) << "the simulator started";
    ASSERT_TRUE(signal_program(SIGKILL));
    ASSERT_TRUE(program.waitForFinished(10000));
    // The simulator may outlive its parent by a moment, so it gets up to 10 s to go.
    QStringList left = processes_naming(scan);
    for (int waited = 0; !left.isEmpty() && waited < 10000; waited += 100) {
        QTest::qWait(100);
        left = processes_naming(scan);
    }
    EXPECT_TRUE(left.isEmpty()) << "still writing frames: " << qPrintable(left.join(' '));
    // Reached with entries only after the check above has failed: the leftovers must not keep
    // writing after the test.
    for (const QString& pid : left) ::kill(pid.toInt(), SIGKILL);

    // The next demo clears the killed one's folders.
    const QString killed = QFileInfo(scan).path();
    // Without this check, a folder already gone would make the later one pass with nothing
    // cleared.
    ASSERT_TRUE(QDir(killed).exists());
    program.start(QStringLiteral(NIGHTLOOM), {QStringLiteral("--demo")});
    ASSERT_TRUE(program.waitForStarted());
    for (int waited = 0; QDir(killed).exists() && waited < 20000; waited += 100) QTest::qWait(100);
    EXPECT_FALSE(QDir(killed).exists());
    const QStringList demos = QDir(temp.path()).entryList({QStringLiteral("nightloom-demo-*")}, QDir::Dirs);
    // The pattern matches old and new demos alike; a single match, with the killed one gone, is
    // the running demo's.
    ASSERT_EQ(demos.size(), 1) << "its own folders stay";
    // Asked to end once it is under way, not while it still sets up its signal handling.
    const QString own_scan = QDir(QDir(temp.path()).filePath(demos.first())).filePath(QStringLiteral("scan"));
    // The simulator's appearance serves as the sign that the start is far enough along for SIGTERM
    // to end it with status 0.
    for (int waited = 0; processes_naming(own_scan).isEmpty() && waited < 60000; waited += 100) QTest::qWait(100);
    EXPECT_EQ(terminate(), 0) << errors.constData();
}

}  // namespace
