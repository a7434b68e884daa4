/*
 * Checks which frame files remove_all_but_newest() keeps and how many it reports as removed.
 */
#include "app/demo_frames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(DemoFrames, OnlyTheNewestFramesStayAllNight) {
    QTemporaryDir scan;
    // Created out of order on purpose: by age 10, 2 and 11 would stay, by name 3, 10 and 11 do.
    for (const char* name :
         {"frame_0003.fits", "frame_0001.fits", "frame_0010.fits", "frame_0002.fits", "frame_0011.fits"}) {
        QFile file(QDir(scan.path()).filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(remove_all_but_newest(scan.path(), 3), 2);
    EXPECT_EQ(QDir(scan.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("frame_0003.fits"), QStringLiteral("frame_0010.fits"),
                           QStringLiteral("frame_0011.fits")}));
    EXPECT_EQ(remove_all_but_newest(scan.path(), 3), 0);
}
