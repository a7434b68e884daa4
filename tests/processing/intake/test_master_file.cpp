#include "processing/intake/master_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cstdio>

using namespace nightloom;

TEST(MasterFile, ReadOnceThenAgainOnlyWhenTheFileChanges) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("master.png"));
    ASSERT_TRUE(cv::imwrite(path.toStdString(), cv::Mat(4, 6, CV_16U, cv::Scalar(100))));
    MasterFile master;
    const ImagePtr first = master.read(path);
    ASSERT_TRUE(first);
    EXPECT_EQ(master.read(path), first);  // unchanged: not read again

    // A new master under the same name (written aside and renamed, as tools do).
    const QString replacement = folder.filePath(QStringLiteral("new.png"));
    ASSERT_TRUE(cv::imwrite(replacement.toStdString(), cv::Mat(4, 6, CV_16U, cv::Scalar(200))));
    ASSERT_EQ(std::rename(replacement.toLocal8Bit().constData(), path.toLocal8Bit().constData()), 0);
    const ImagePtr second = master.read(path);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->data.at<std::uint16_t>(0, 0), 200);

    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(master.read(path));  // gone: reported unreadable, not served from memory
}
