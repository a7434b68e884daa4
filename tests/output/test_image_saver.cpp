/*
 * Checks how saved images reach the disk, the message log and the notification callback. All tests
 * but one hand an image straight to _handle_item on the test thread, so results can be checked as
 * soon as it returns; the other starts the saver's own thread and feeds it through the queue. The
 * work and web folders set in the shared configuration decide whether a save notifies.
 */
#include "core/config.h"
#include "core/messaging.h"
#include "model/image.h"
#include "output/image_saver.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include <opencv2/imgcodecs.hpp>

using namespace nightloom;

namespace {

// Gives each test a fresh saver, queue, counter and temporary home. The saver's thread is not
// started here; a test that wants it calls start itself.
class ImageSaverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("work")));
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("web")));
        // The configuration is global, so each test must point both folders at its own home again.
        config::set_work_folder_path(home.file(QStringLiteral("work")));
        config::set_web_folder_path(home.file(QStringLiteral("web")));
    }

    ImagePtr image_for(const QString& destination) {
        auto image = std::make_shared<Image>((cv::Mat_<std::uint16_t>(2, 2) << 0, 1000, 30000, 65535));
        image->destination = destination;
        return image;
    }

    // The message lines a save sends, without their time stamps.
    QStringList lines_of(const QSignalSpy& spy) {
        // Fields between blanks count from 0: starting at 2 drops the date and the time, while the
        // padding in "INFO    : Image saved" stays as it is.
        QStringList lines;
        for (const QList<QVariant>& arguments : spy)
            lines << arguments.at(0).toString().section(QStringLiteral(" "), 2);
        return lines;
    }

    TempHome home;
    int notifications = 0;
    // Declared before the saver, which is built from it and, as members go in reverse order, is
    // destroyed first.
    SignalingQueue queue;
    ImageSaver saver{queue, [this] { ++notifications; }};
};

}  // namespace

TEST_F(ImageSaverTest, SavedImageIsReportedAndOnlyWebFolderSavesNotify) {
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    const QString work_file = home.file(QStringLiteral("work/stack_image.tiff"));
    const QString web_file = home.file(QStringLiteral("web/web_image.jpg"));
    saver._handle_item(image_for(work_file));
    EXPECT_EQ(notifications, 0);
    saver._handle_item(image_for(QStringLiteral("  ") + web_file));  // blanks around are ignored for the test
    saver._handle_item(image_for(web_file));
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(QFile::exists(work_file));
    EXPECT_TRUE(QFile::exists(web_file));
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(lines_of(messages).first(), QStringLiteral("INFO    : Image saved : ") + work_file);
}

TEST_F(ImageSaverTest, WebFolderEqualToWorkFolderNotifiesEverySave) {
    config::set_web_folder_path(home.file(QStringLiteral("work")));
    // With one folder for both purposes the file name does not matter: the stack image notifies
    // like the web image.
    saver._handle_item(image_for(home.file(QStringLiteral("work/stack_image.png"))));
    saver._handle_item(image_for(home.file(QStringLiteral("work/web_image.jpg"))));
    EXPECT_EQ(notifications, 2);
}

TEST_F(ImageSaverTest, FailuresAreReportedWithTheirDetailsAndStillNotify) {
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    const QString bmp = home.file(QStringLiteral("web/stack_image.bmp"));
    const QString missing = home.file(QStringLiteral("web/missing/web_image.jpg"));
    saver._handle_item(image_for(bmp));
    saver._handle_item(image_for(missing));
    EXPECT_EQ(notifications, 2);
    // The whole list is compared, so a stray success line would fail the test as well.
    EXPECT_EQ(lines_of(messages), (QStringList{QStringLiteral("ERROR   : Failed to save image : ") + bmp +
                                                   QStringLiteral(" : Unsupported File format for ") + bmp,
                                               QStringLiteral("ERROR   : Failed to save image : ") + missing +
                                                   QStringLiteral(" : No such file or directory")}));
    EXPECT_TRUE(QDir(home.file(QStringLiteral("web"))).entryList(QDir::Files).isEmpty());
}

TEST_F(ImageSaverTest, WorkerThreadSavesEveryQueuedImage) {
    const QString first = home.file(QStringLiteral("work/first.png"));
    const QString second = home.file(QStringLiteral("work/second.png"));
    queue.put(image_for(first));
    queue.put(image_for(second));
    // The spy must exist before start, or a signal sent early by the thread would be missed and
    // the loop below would time out.
    QSignalSpy waiting(&saver, &QueueConsumer::waiting_signal);
    saver.start();
    while (waiting.count() < 2) ASSERT_TRUE(waiting.wait(5000));
    saver.stop();
    saver.wait();
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
}

TEST_F(ImageSaverTest, TheWebImageGetsItsSmallTwinBeforeTheBrowsersAreTold) {
    const QString web_file = home.file(QStringLiteral("web/web_image.jpg"));
    const QString preview = home.file(QStringLiteral("web/web_image_preview.jpg"));
    auto web = image_for(web_file);
    web->data = cv::Mat(3, std::array<int, 3>{2000, 3000, 3}.data(), CV_16U, cv::Scalar(20000));
    web->colour_axis = ColourAxis::last;
    // Stays -1 if the callback never runs; otherwise it holds 1 or 0 for the preview being there
    // at that moment, which is what proves the order.
    int notified_with_preview = -1;
    ImageSaver watching{queue, [&] { notified_with_preview = QFile::exists(preview); }};
    watching._handle_item(web);
    EXPECT_EQ(notified_with_preview, 1);
    const cv::Mat written = cv::imread(preview.toStdString());
    EXPECT_EQ(written.cols, 1280);
    // 3000 columns shrink to 1280, so 2000 rows become 2000 * 1280 / 3000 = 853.3, written as 853.
    EXPECT_EQ(written.rows, 853);
    // Work images have none; a web image already small is its own twin's size.
    saver._handle_item(image_for(home.file(QStringLiteral("work/web_image_copy.jpg"))));
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("work/web_image_copy_preview.jpg"))));
    saver._handle_item(image_for(web_file));
    // The picture two pixels wide is not enlarged, and its preview has replaced the earlier one of
    // 1280 columns.
    EXPECT_EQ(cv::imread(preview.toStdString()).cols, 2);
}

// Files of one picture in one format carry the same bytes; the next picture, queued behind
// them, is encoded anew even when it has the same shape.
TEST_F(ImageSaverTest, FilesOfOnePictureShareTheirBytesAndTheNextPictureHasItsOwn) {
    const int shape[] = {30, 40, 3};
    cv::Mat pixels(3, shape, CV_16U), other(3, shape, CV_16U);
    cv::randu(pixels, 0, 65535);
    cv::randu(other, 0, 65535);
    const auto picture = [](const cv::Mat& data, const QString& destination) {
        auto image = std::make_shared<Image>(data, ColourAxis::last);
        image->destination = destination;
        return image;
    };
    const QString web = home.file(QStringLiteral("web/web_image.jpg"));
    const QString stack = home.file(QStringLiteral("work/stack_image.jpg"));
    const QString stack_png = home.file(QStringLiteral("work/stack_image.png"));
    const QString next = home.file(QStringLiteral("work/next.jpg"));
    queue.put(picture(pixels, stack));
    queue.put(picture(pixels, stack_png));
    queue.put(picture(other, next));
    // Handled first, while the other three still wait in the queue, so the saver meets the
    // repeated picture and then the different one.
    saver._handle_item(picture(pixels, web));
    while (const auto item = queue.try_get()) saver._handle_item(*item);
    const auto bytes_of = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(bytes_of(web), bytes_of(stack));
    // Two files that could not be opened would also compare equal, as two empty arrays.
    EXPECT_FALSE(bytes_of(web).isEmpty());
    const cv::Mat png = cv::imread(stack_png.toStdString(), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(png.depth(), CV_16U);
    // OpenCV decodes to blue, green, red, so index 2 is red, the first sample of the source.
    EXPECT_EQ(png.at<cv::Vec3w>(0, 0)[2], pixels.ptr<std::uint16_t>()[0]);
    const EncodedImage expected = encode_image_file(Image(other, ColourAxis::last), next);
    const QByteArray written = bytes_of(next);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected.bytes);
}

TEST_F(ImageSaverTest, ARecordWithoutADestinationIsNotWrittenAnywhere) {
    const QString previous = QDir::currentPath();
    // A relative or empty path resolves against the current folder, so that is moved to the
    // temporary home, where a stray file would show up.
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    QSignalSpy done(&saver, &ImageSaver::save_done_signal);
    saver._handle_item(std::make_shared<Image>((cv::Mat_<std::uint16_t>(2, 2) << 0, 1000, 30000, 65535)));
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A failed EXPECT does not end the test, so the process-wide folder is put back even then.
    QDir::setCurrent(previous);
}
