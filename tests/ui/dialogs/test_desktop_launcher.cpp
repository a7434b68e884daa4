// The desktop launcher: files, contents and permissions in a temporary home, a valid desktop
// entry, declining, replacing, and the failure boxes.

#include "modal_answerer.h"
#include "temp_home.h"

#include "ui/dialogs/desktop_launcher.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nightloom;

namespace {
// Runs create_launcher() against a temporary home while a ModalAnswerer presses a key in each box
// it opens, then compares the files left on disk and the boxes recorded. A TempHome has to exist
// before launcher_paths() is asked, because the paths follow HOME. When the user agrees there are
// two boxes, the question and then the outcome; when the user declines there is only the question.
// Entry texts are also given to an external validator, so they are held to the desktop entry
// format as well as to the expected strings.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes a one-line shell script and adds the owner's execute bit to the permissions it already
// has. The returned path lies inside the temporary home, so it goes away with it.
QString make_executable(const TempHome& home, const QString& name) {
    const QString path = home.file(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("#!/bin/sh\n");
    file.setPermissions(file.permissions() | QFile::ExeOwner);
    return path;
}

// Mode 0750: all rights for the owner, read and execute for the group, none for others. Qt reports
// the current user's rights in separate User flags beside the Owner ones, so both sets are needed
// for an exact comparison.
constexpr QFile::Permissions MODE_750 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup;
}  // namespace

TEST(DesktopLauncher, WritesTheLogoAndAValidEntryReadableByItsOwnerAndGroup) {
    TempHome home;
    ModalAnswerer answerer;
    const QString first = make_executable(home, QStringLiteral("nightloom-1.0.run"));
    // Blocks in its message boxes until the answerer's timer presses Enter, which accepts the
    // question here.
    desktop_launcher::create_launcher(nullptr, first);

    const auto paths = desktop_launcher::launcher_paths();
    EXPECT_EQ(paths.launcher_file, home.file(QStringLiteral(".local/share/applications/nightloom.desktop")));
    EXPECT_EQ(paths.icon_file, home.file(QStringLiteral(".local/share/icons/nightloom.png")));
    EXPECT_EQ(contents(paths.icon_file), contents(QStringLiteral(":/icons/nightloom_logo.png")));
    // contents() gives an empty array for a file it cannot open, so the comparison above would
    // also hold if both files were missing; this check rules that out.
    EXPECT_FALSE(contents(paths.icon_file).isEmpty());
    EXPECT_EQ(
        QString::fromUtf8(contents(paths.launcher_file)),
        QStringLiteral(
            "#!/usr/bin/env xdg-open\n[Desktop Entry]\nName=Nightloom\nType=Application\n"
            "Icon=%1\nVersion=1.0\nTerminal=false\nCategories=Graphics\n"
            "Comment=Live stacking for astronomy: stacks the frames of your telescope camera as they arrive\nExec=%2\n")
            .arg(paths.icon_file, first));
    EXPECT_EQ(QFile::permissions(paths.launcher_file), MODE_750);
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[0].icon, QMessageBox::Question);
    EXPECT_TRUE(answerer.boxes[0].text.contains(first)) << "the user sees what the entry will start";
    EXPECT_EQ(answerer.boxes[1].title.toStdString(), "Nightloom launcher created / updated.");
    EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Information);

    QProcess validate;
    validate.start(QStringLiteral(DESKTOP_FILE_VALIDATE), {paths.launcher_file});
    ASSERT_TRUE(validate.waitForFinished());
    // The validator's exit code is 0 only for an entry without errors; its output is shown
    // otherwise.
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();

    // A second run replaces the command and keeps the permissions.
    const QString second = make_executable(home, QStringLiteral("nightloom"));
    desktop_launcher::create_launcher(nullptr, second);
    // The command is the last line of the entry, so matching the end of the file also shows that
    // nothing of the first run's command is left behind it.
    EXPECT_TRUE(contents(paths.launcher_file).endsWith(("Exec=" + second + "\n").toUtf8()));
    EXPECT_EQ(QFile::permissions(paths.launcher_file), MODE_750);
}

TEST(DesktopLauncher, DecliningWritesNothing) {
    TempHome home;
    // Escape turns the question down, where the default key would accept it.
    ModalAnswerer answerer(Qt::Key_Escape);
    const auto paths = desktop_launcher::launcher_paths();
    QDir().mkpath(paths.applications_folder);
    QDir().mkpath(paths.icons_folder);
    QFile entry(paths.launcher_file);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // Known contents in both files let the test tell "left alone" from "written again", which a
    // check that the files exist could not do.
    entry.write("earlier entry\n");
    entry.close();
    QFile icon(paths.icon_file);
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write("old icon");
    icon.close();

    desktop_launcher::create_launcher(nullptr, make_executable(home, QStringLiteral("nightloom")));
    EXPECT_EQ(contents(paths.launcher_file), QByteArray("earlier entry\n"));
    EXPECT_EQ(contents(paths.icon_file), QByteArray("old icon"));
    ASSERT_EQ(answerer.boxes.size(), 1u) << "the question only";
}

TEST(DesktopLauncher, PathsWithReservedCharactersStayOneValidCommand) {
    struct Case {
        const char* path;
        const char* exec_value;
    };
    // A space puts the path in quotes. Inside quotes $ and " are escaped twice, once for the
    // quoted argument and once for the string value, so a$b becomes a\\$b in the file. A percent
    // sign is doubled because a single one starts a field code: 100% becomes 100%%.
    for (const Case& c : {Case{"/opt/nightloom/nightloom", "/opt/nightloom/nightloom"},
                          Case{"/home/ann/My Apps/nightloom", "\"/home/ann/My Apps/nightloom\""},
                          Case{"/tmp/a$b/night\"loom", "\"/tmp/a\\\\$b/night\\\\\"loom\""},
                          Case{"/tmp/100%/nightloom", "/tmp/100%%/nightloom"}}) {
        SCOPED_TRACE(c.path);
        const QString text = desktop_launcher::launcher_entry_text(QString::fromUtf8(c.path), QStringLiteral("/i.png"));
        // The leading line break makes sure that Exec starts a line of its own, and the closing
        // one that nothing follows the command.
        EXPECT_TRUE(text.endsWith(QStringLiteral("\nExec=") + QString::fromUtf8(c.exec_value) + QLatin1Char('\n')))
            << text.toStdString();

        TempHome home;
        const QString file = home.file(QStringLiteral("nightloom.desktop"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        QProcess validate;
        validate.start(QStringLiteral(DESKTOP_FILE_VALIDATE), {file});
        ASSERT_TRUE(validate.waitForFinished());
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }
    // A line break in the path would end the Exec line and start another key, so the text is
    // refused with an exception instead of being escaped.
    EXPECT_THROW(desktop_launcher::launcher_entry_text(QStringLiteral("/tmp/x\ny"), QStringLiteral("/i.png")),
                 std::invalid_argument);
}

TEST(DesktopLauncher, AFileInPlaceOfTheApplicationsFolderGivesAnOsError) {
    TempHome home;
    ModalAnswerer answerer;
    const auto paths = desktop_launcher::launcher_paths();

    // The applications "folder" is a file: the folder cannot be made.
    QDir().mkpath(QFileInfo(paths.applications_folder).path());
    // An ordinary file takes the folder's name, while its parent exists, so making the folder is
    // the step that fails.
    QFile blocker(paths.applications_folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    desktop_launcher::create_launcher(nullptr, make_executable(home, QStringLiteral("nightloom")));
    // The first box is the question, accepted with Enter; the failure is reported in the second.
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[1].title.toStdString(), "OS Error");
    EXPECT_EQ(answerer.boxes[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(answerer.boxes[1].text.startsWith(QStringLiteral("OS error: cannot create folder")));
    EXPECT_TRUE(answerer.boxes[1].text.contains(paths.applications_folder));
}

TEST(DesktopLauncher, AReadOnlyApplicationsFolderGivesAPermissionErrorAndNoEntry) {
    // Permission bits do not stop the superuser, so the write would succeed and no error box would
    // appear.
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write into a read-only folder";
    TempHome home;
    ModalAnswerer answerer;
    const auto paths = desktop_launcher::launcher_paths();
    QDir().mkpath(paths.applications_folder);
    // Read and execute let the folder be listed and entered, but without write permission no file
    // can be created in it.
    QFile::setPermissions(paths.applications_folder, QFile::ReadOwner | QFile::ExeOwner);
    desktop_launcher::create_launcher(nullptr, make_executable(home, QStringLiteral("nightloom")));
    ASSERT_EQ(answerer.boxes.size(), 2u);
    EXPECT_EQ(answerer.boxes[1].title.toStdString(), "Permission Error");
    EXPECT_FALSE(QFile::exists(paths.launcher_file));
    // The icon goes into another folder that is still writable, so it is there even though the
    // entry could not be written.
    EXPECT_TRUE(QFile::exists(paths.icon_file));
    // Gives the write permission back before the temporary home is removed.
    QFile::setPermissions(paths.applications_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
