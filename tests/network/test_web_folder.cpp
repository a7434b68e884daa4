/*
 * Installs the web viewer's files into temporary folders and checks what lands there: names,
 * sizes, permission bits and the page title. The second test uses a folder whose parent is missing
 * and a resource name that does not exist, and expects std::system_error for both.
 */
#include "network/web_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace nightloom;

namespace {
mode_t permissions_of(const QString& path) {
    struct stat status {};
    ::stat(QFile::encodeName(path).constData(), &status);
    // The mask drops the file type bits and keeps the permission bits, so the result compares
    // directly with 0644.
    return status.st_mode & 07777;
}
}  // namespace

TEST(WebFolderTest, InstallsTheViewerFilesReadableByAllReplacingOlderOnes) {
    QTemporaryDir folder;
    const QString page = folder.filePath("index.html");
    {
        QFile old(page);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("edited by hand");
    }
    ::chmod(QFile::encodeName(page).constData(), 0400);
    install_viewer_files(folder.path());

    QStringList expected{"index.html", "favicon.ico", "openseadragon.min.js"};
    for (const QString& icon : WEB_ICON_NAMES) expected << "icons/" + icon;
    // Three fixed names plus sixteen icons: a longer or shorter icon list must change this number
    // too.
    ASSERT_EQ(expected.size(), 19);
    for (const QString& name : expected) {
        SCOPED_TRACE(name.toStdString());
        const QString path = folder.filePath(name);
        EXPECT_GT(QFileInfo(path).size(), 0);
        EXPECT_EQ(permissions_of(path), 0644u);
    }
    QFile installed(page);
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(installed.readAll().contains("<title>Nightloom | Webview</title>"));
}

TEST(WebFolderTest, AFolderThatCannotTakeTheFilesIsAnOperatingSystemError) {
    QTemporaryDir folder;
    EXPECT_THROW(install_viewer_files(folder.filePath("missing/deeper")), std::system_error);
    EXPECT_THROW(copy_web_resource(":/web/no_such_resource", folder.filePath("x")), std::system_error);
}
