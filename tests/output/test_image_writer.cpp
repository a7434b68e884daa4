/*
 * Checks how 16-bit images are converted and written as JPEG, PNG and TIFF, by writing into a
 * temporary folder and decoding the file again with OpenCV. Sources are given in red, green, blue
 * order while OpenCV decodes to blue, green, red, so expected triples appear reversed. Further
 * tests cover the temporary file a write goes through, the reason given for a failure, and the
 * removal of temporary files left by interrupted writes.
 */
#include "model/array_utils.h"
#include "output/image_writer.h"

#include <opencv2/imgcodecs.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

using namespace nightloom;

namespace {

using Rgb16 = cv::Vec<std::uint16_t, 3>;

// Colour result (rows, cols, 3) in red, green, blue order.
Image colour_result(const std::vector<Rgb16>& pixels, int rows) {
    // The vector is copied into a one-column matrix of three-channel pixels and then reshaped, so
    // the pixel count must be a multiple of rows.
    return Image(arrays::from_interleaved(cv::Mat(pixels, true).reshape(3, rows)), ColourAxis::last);
}

cv::Mat read_back(const QString& path) {
    // Without IMREAD_UNCHANGED OpenCV would reduce the samples to 8 bits, and the depth checks
    // would fail for a correct file.
    return cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
}

}  // namespace

TEST(ImageWriter, JpegSamplesAreDividedBy257AndTruncatedInBlueGreenRedOrder) {
    const cv::Mat bgr = _jpeg_samples(colour_result({{65535, 256, 257}, {25700, 514, 0}}, 1).as_channels());
    ASSERT_EQ(bgr.type(), CV_8UC3);
    // 65535 / 257 = 255 for red, 256 / 257 falls to 0 for green and 257 / 257 = 1 for blue;
    // rounding would have given green 1.
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 0), cv::Vec3b(1, 0, 255));
    EXPECT_EQ(bgr.at<cv::Vec3b>(0, 1), cv::Vec3b(0, 2, 100));
    const cv::Mat grey = (cv::Mat_<std::uint16_t>(1, 2) << 65535, 12850);
    // 12850 / 257 = 50, repeated in three channels because a grey source is also turned into
    // colour.
    EXPECT_EQ(_jpeg_samples(grey).at<cv::Vec3b>(0, 1), cv::Vec3b(50, 50, 50));
}

TEST(ImageWriter, JpegIsEightBitThreeChannelsAndLeavesTheDataAlone) {
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("web_image.jpg"));
    // An even 8 by 8 picture leaves the lossy compression little to change, so a tolerance of 2 is
    // enough below; 32896 / 257 = 128.
    const Image result = colour_result(std::vector<Rgb16>(64, Rgb16(65535, 32896, 0)), 8);
    const cv::Mat before = result.data.clone();
    EXPECT_TRUE(write_image_file(result, destination).success);
    // The largest difference between the samples must be 0: the conversion may not scale the image
    // in place.
    EXPECT_EQ(cv::norm(result.data, before, cv::NORM_INF), 0);
    const cv::Mat written = read_back(destination);
    ASSERT_EQ(written.type(), CV_8UC3);
    const cv::Vec3b pixel = written.at<cv::Vec3b>(4, 4);
    EXPECT_NEAR(pixel[2], 255, 2);  // red
    EXPECT_NEAR(pixel[1], 128, 2);
    EXPECT_NEAR(pixel[0], 0, 2);
}

TEST(ImageWriter, PngAndTiffKeepSixteenBitsRedAsRedAndGreyAsThreeEqualChannels) {
    QTemporaryDir dir;
    // Values such as 1, 2 and 7 would be lost on a way through 8 bits, which makes a loss of depth
    // visible.
    const Image colour = colour_result({{65535, 1, 2}, {3, 40000, 5}}, 1);
    const Image grey((cv::Mat_<std::uint16_t>(1, 2) << 7, 65000));
    for (const char* extension : {"png", "tiff"}) {
        const QString colour_path = dir.filePath(QStringLiteral("colour.") + extension);
        const QString grey_path = dir.filePath(QStringLiteral("grey.") + extension);
        ASSERT_TRUE(write_image_file(colour, colour_path).success) << extension;
        ASSERT_TRUE(write_image_file(grey, grey_path).success) << extension;
        const cv::Mat colour_back = read_back(colour_path);
        ASSERT_EQ(colour_back.type(), CV_16UC3) << extension;
        EXPECT_EQ(colour_back.at<cv::Vec3w>(0, 0), cv::Vec3w(2, 1, 65535)) << extension;
        EXPECT_EQ(colour_back.at<cv::Vec3w>(0, 1), cv::Vec3w(5, 40000, 3)) << extension;
        const cv::Mat grey_back = read_back(grey_path);
        ASSERT_EQ(grey_back.type(), CV_16UC3) << extension;
        EXPECT_EQ(grey_back.at<cv::Vec3w>(0, 0), cv::Vec3w(7, 7, 7)) << extension;
        EXPECT_EQ(grey_back.at<cv::Vec3w>(0, 1), cv::Vec3w(65000, 65000, 65000)) << extension;
    }
}

TEST(ImageWriter, ReplacesThroughTheTemporaryFileAndLeavesNoneBehind) {
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("stack_image.png"));
    EXPECT_EQ(temporary_path_for(destination), dir.filePath(QStringLiteral("NTQstack_image.png")));
    ASSERT_TRUE(write_image_file(Image(cv::Mat_<std::uint16_t>(1, 1) << 100), destination).success);
    ASSERT_TRUE(write_image_file(Image(cv::Mat_<std::uint16_t>(1, 1) << 200), destination).success);
    // The second write wins: 200, not the 100 written first.
    EXPECT_EQ(read_back(destination).at<cv::Vec3w>(0, 0), cv::Vec3w(200, 200, 200));
    // The listing must match exactly, so a leftover NTQ file would fail it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("stack_image.png")});
}

TEST(ImageWriter, FailuresAndTheirDetails) {
    QTemporaryDir dir;
    const Image data(cv::Mat_<std::uint16_t>(1, 1) << 100);
    const QString bmp = dir.filePath(QStringLiteral("stack_image.bmp"));
    const WriteOutcome unsupported = write_image_file(data, bmp);
    EXPECT_FALSE(unsupported.success);
    EXPECT_EQ(unsupported.details, QStringLiteral("Unsupported File format for ") + bmp);
    // Planes first is not the output layout, though this shape would pass for colour last.
    const Image planes(arrays::make({3, 4, 3}, CV_16U), ColourAxis::first);
    const WriteOutcome refused = write_image_file(planes, dir.filePath(QStringLiteral("stack_image.png")));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.details, QStringLiteral("Image data is (3, 4, 3) uint16, not uint16 rows by columns (by 3)"));
    // Endings are matched exactly.
    for (const char* name : {"a.JPG", "a.jpeg", "a.tif"})
        EXPECT_FALSE(write_image_file(data, dir.filePath(QLatin1String(name))).success) << name;
    // The system's reason is given, for every format.
    for (const char* name : {"missing/stack_image.jpg", "missing/stack_image.png", "missing/stack_image.tiff"}) {
        const WriteOutcome missing_folder = write_image_file(data, dir.filePath(QLatin1String(name)));
        EXPECT_FALSE(missing_folder.success);
        EXPECT_EQ(missing_folder.details, QStringLiteral("No such file or directory")) << name;
    }
    // Neither the unsupported endings nor the refused layout may leave a file, temporary or
    // finished.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(ImageWriter, LeftoverTemporaryFilesOfOurImagesAreRemovedAndNothingElse) {
    QTemporaryDir dir;
    const QStringList ours{
        QStringLiteral("NTQstack_image.png"), QStringLiteral("NTQstack_image-2026-12-15-09-00-01.tiff"),
        QStringLiteral("NTQstack_image_final-2026-12-15-09-00-02.jpg"), QStringLiteral("NTQweb_image.jpg")};
    // Each name misses one condition: the first has no known stem, the second no NTQ prefix, the
    // third no image ending.
    const QStringList others{QStringLiteral("NTQnotes.jpg"), QStringLiteral("stack_image.png"),
                             QStringLiteral("NTQweb_image.txt")};
    for (const QString& name : ours + others) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Names are matched by their beginning, so stack_image also covers the dated and the _final
    // names.
    EXPECT_EQ(remove_temporary_files(dir.path(), {QStringLiteral("stack_image"), QStringLiteral("web_image")}), 4);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    QStringList expected = others;
    // Sorted on both sides, since the folder listing and the list above need not agree on order.
    left.sort();
    expected.sort();
    EXPECT_EQ(left, expected);

    // An interrupted linear stack leaves its temporary FITS file under a timestamped name.
    QFile linear(dir.filePath(QStringLiteral("NTQstack_linear-2026-12-15-09-00-03.fits")));
    ASSERT_TRUE(linear.open(QIODevice::WriteOnly));
    linear.close();
    EXPECT_EQ(remove_temporary_files(dir.path(), {QStringLiteral("stack_linear")}), 1);
}
