#pragma once
// Base of the tests that run one of the programs as a process, as a shell or a service manager
// would: a home folder of its own for each test, and the process killed if a test leaves it.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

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

    QTemporaryDir home;
    QProcess program;
};
