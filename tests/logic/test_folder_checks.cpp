/*
 * Checks how paths are compared for nesting, and which error a session's three folders raise when
 * one is unset, missing, misplaced or read-only. The nesting test works on plain strings, while
 * the folder tests share a fixture that builds a small real tree in a temporary directory. There a
 * helper turns the thrown error into one line of text, so that a test can compare title and
 * details together; the test of the folder field catches the error itself.
 */
#include "logic/folder_checks.h"

#include "logic/session_errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nightloom;

// The rows need no such folders on disk. "/data/scan2" begins with the text "/data/scan", yet its
// second component differs, so it is not below; doubled slashes, a trailing slash and "." make no
// difference.
TEST(IsSameOrBelow, ComparesComponentsAsWritten) {
    const struct {
        const char* path;
        const char* ancestor;
        bool expected;
    } cases[] = {
        {"/data/scan", "/data/scan", true},       {"/data/scan/", "/data//scan", true},
        {"/data/./scan/sub", "/data/scan", true}, {"/data/scan2", "/data/scan", false},
        {"/data", "/data/scan", false},           {"/data/scan/../x", "/data/scan", true},  // ".." not resolved
        {"/Data/scan", "/data/scan", false},      {"data/scan", "/data/scan", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_same_or_below(QString::fromLatin1(c.path), QString::fromLatin1(c.ancestor)), c.expected)
            << c.path << " vs " << c.ancestor;
}

class FolderChecks : public ::testing::Test {
protected:
    void SetUp() override {
        // "scan/inside" and "work/scan" give the nested cases: a folder within the scan folder,
        // and a scan folder within the work folder.
        for (const char* name : {"scan", "work", "web", "scan/inside", "work/scan"}) QDir(root.path()).mkpath(name);
    }
    // Only joins the name to the root and creates nothing, so a name absent from SetUp, such as
    // "noscan", stands for a missing folder.
    QString at(const char* name) const { return root.filePath(QString::fromLatin1(name)); }

    // The title of the error the folders give, or nothing when they pass.
    QString failure(const QString& scan, const QString& work, const QString& web) const {
        try {
            check_session_folders(scan, work, web);
        } catch (const FolderSetupError& error) {
            // The separator keeps the text non-empty even for an error without words, so an empty
            // result means only that the folders passed.
            return error.message + QStringLiteral(" | ") + error.details;
        }
        return {};
    }
    QTemporaryDir root;
};

TEST_F(FolderChecks, FirstFailureInOrderScanWorkWeb) {
    // A folder never set says which setting to make, and where.
    EXPECT_EQ(failure(QString(), at("work"), at("web")),
              QStringLiteral("Missing scan folder | No scan folder is set.\nChoose it in the preferences, or set "
                             "scan_folder_path in the settings file ") +
                  QDir::homePath() + QStringLiteral("/.nightloom.cfg"));
    EXPECT_EQ(failure(at("noscan"), at("work"), at("web")),
              QStringLiteral("Missing scan folder | Your scan folder does not exist :\n") + at("noscan"));
    // Both work and web missing: only the work folder is reported.
    EXPECT_TRUE(failure(at("scan"), at("nowork"), at("noweb")).startsWith(QStringLiteral("Missing work folder | ")));
    // The one argument fills both %1 markers, as work and scan are the same folder here.
    EXPECT_EQ(failure(at("scan"), at("scan"), at("web")),
              QStringLiteral("Misplaced work folder | Your work folder :\n%1\n\nmust not be the same as or a subfolder "
                             "of your scan folder :\n%1")
                  .arg(at("scan")));
    EXPECT_TRUE(failure(at("scan"), at("work"), at("scan/inside")).startsWith(QStringLiteral("Misplaced web folder")));
    EXPECT_TRUE(failure(at("scan"), at("work"), at("web")).isEmpty());
    // A scan folder inside the work folder is allowed.
    EXPECT_TRUE(failure(at("work/scan"), at("work"), at("web")).isEmpty());
}

// The preferences open on the field to mend: the error must name the folder that failed.
TEST_F(FolderChecks, TheErrorNamesTheFolderToMend) {
    const struct {
        QString scan, work, web;
        SessionFolder folder;
    } cases[] = {
        {at("noscan"), at("work"), at("web"), SessionFolder::scan},
        {at("scan"), QString(), at("web"), SessionFolder::work},
        {at("scan"), at("scan/inside"), at("web"), SessionFolder::work},
        {at("scan"), at("work"), at("noweb"), SessionFolder::web},
        {at("scan"), at("work"), at("scan"), SessionFolder::web},
    };
    for (const auto& c : cases) {
        try {
            check_session_folders(c.scan, c.work, c.web);
            // Reached only when nothing was thrown; without it a row that wrongly passes would go
            // unnoticed. It does not end the loop, so the later rows still run.
            ADD_FAILURE() << "no error for " << c.scan.toStdString() << " " << c.work.toStdString();
        } catch (const FolderSetupError& error) {
            EXPECT_EQ(error.folder, c.folder) << error.message.toStdString();
        }
    }
}

TEST_F(FolderChecks, AnUnwritableWorkOrWebFolderStopsTheStart) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write into any folder";
    for (const char* name : {"work", "web"}) {
        // The execute bit stays, so the folder can still be entered and only writing is refused.
        QFile::setPermissions(at(name), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString text = failure(at("scan"), at("work"), at("web"));
        EXPECT_EQ(text, QStringLiteral("Read-only %1 folder | Nightloom cannot write into your %1 folder :\n%2")
                            .arg(QLatin1String(name), at(name)));
        // Restored before the next turn: a work folder left read-only would still be at fault when
        // the web folder's message is expected.
        QFile::setPermissions(at(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}
