#pragma once
// Base of the tests that run one of the programs as a process, as a shell or a service manager
// would: a home folder of its own for each test, and the process killed if a test leaves it.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/types.h>

#include <csignal>
#include <optional>

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        program.setProcessEnvironment(environment);
    }

    void TearDown() override {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    QString folder(const char* name) const { return QDir(home.path()).filePath(QLatin1String(name)); }
    QString settings_path() const { return folder(".nightloom.cfg"); }

    // Waits for a file matching the pattern in a folder, letting the program run.
    static bool wait_for_file(const QString& folder, const QString& pattern, int timeout_ms) {
        for (int waited = 0; waited < timeout_ms; waited += 200) {
            if (!QDir(folder).entryList({pattern}, QDir::Files).isEmpty()) return true;
            QTest::qWait(200);
        }
        return false;
    }

    // Simulated frames written into folder a second apart, as a camera's would be; the
    // including test names nightloom-cli as NIGHTLOOM_CLI.
    static bool simulate_frames(const QString& folder) {
        QProcess simulator;
        simulator.start(
            QStringLiteral(NIGHTLOOM_CLI),
            {QStringLiteral("simulate"), folder, QStringLiteral("--count"), QStringLiteral("4"),
             QStringLiteral("--interval"), QStringLiteral("1"), QStringLiteral("--size"), QStringLiteral("320x240"),
             QStringLiteral("--stars"), QStringLiteral("60"), QStringLiteral("--seed"), QStringLiteral("7")});
        return simulator.waitForFinished(60000) && simulator.exitCode() == 0;
    }

    // Sends the signal to the program while it runs; false when it has ended already. A pid of
    // 0, which is what an ended QProcess gives, would signal this test's whole process group.
    bool signal_program(int signal) const {
        const auto pid = static_cast<pid_t>(program.processId());
        return program.state() == QProcess::Running && pid > 0 && ::kill(pid, signal) == 0;
    }

    // Why a small work disk cannot be had here (no mount namespaces in a chroot or an
    // unprivileged container), or nothing when it can.
    static std::optional<QString> small_work_disk_unavailable() {
        static const std::optional<QString> reason = []() -> std::optional<QString> {
            QTemporaryDir mount_point;
            QProcess probe;
            probe.start(QStringLiteral("unshare"),
                        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$0\""), mount_point.path()});
            if (!probe.waitForFinished(30000)) return QStringLiteral("unshare -m could not be run");
            if (probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0) return std::nullopt;
            return QStringLiteral("unshare -m cannot mount a small disk here: ") +
                   QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
        }();
        return reason;
    }

    // The command run with its work folder on a file system of 256 KiB, in a mount namespace of
    // its own: stack images of 320x240 fit, a final linear FITS of them (about 1 MB) does not.
    // Tests that use it skip, with small_work_disk_unavailable()'s reason, where it cannot work.
    QStringList with_small_work_disk(const QStringList& command) const {
        return QStringList{QStringLiteral("unshare"),
                           QStringLiteral("-m"),
                           QStringLiteral("sh"),
                           QStringLiteral("-c"),
                           QStringLiteral("mount -t tmpfs -o size=256k tmpfs \"$0\" && exec \"$@\""),
                           folder("work")} +
               command;
    }

    QTemporaryDir home;
    QProcess program;
};
