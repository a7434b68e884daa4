// Camera RAW through LibRaw, on DNG files written here: mosaic, pattern, margins, EXIF.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "model/array_utils.h"
#include "readers/disk_image_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(RawReader, DngGivesTheUntouchedMosaicItsPatternAndExposure) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IMG_0001.DNG"));
    // Each pixel has its own value, from 1000 to 1000 + 767 * 3 = 3301, so a shifted or processed
    // mosaic cannot match.
    const cv::Mat sensor = fixtures::ramp(24, 32, CV_16U, 1000, 3);
    // The exposure in the EXIF IFD, or only in the first IFD.
    for (const bool in_ifd0 : {false, true}) {
        SCOPED_TRACE(in_ifd0 ? "IFD0" : "EXIF IFD");
        // In the TIFF colour codes 0 is red, 1 green and 2 blue, so {0, 1, 1, 2} reads RGGB. The
        // time 1/250 s is 0.004.
        fixtures::write_dng(path, {.sensor = sensor,
                                   .cfa = {0, 1, 1, 2},
                                   .exposure_time = std::pair{1u, 250u},
                                   .exposure_time_in_ifd0 = in_ifd0});
        MessageRecorder messages;
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image) << messages.all().join('\n').toStdString();
        EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(24, 32)"));
        EXPECT_EQ(arrays::dtype_name(image->data), QStringLiteral("uint16"));
        // Exact equality rules out demosaicing, black subtraction and scaling on the way.
        EXPECT_EQ(cv::countNonZero(image->data != sensor), 0);
        EXPECT_EQ(image->bayer_pattern, QStringLiteral("RGGB"));
        EXPECT_DOUBLE_EQ(image->exposure_time, 0.004);
    }
}

TEST(RawReader, PatternTableAndMissingExif) {
    const std::vector<std::pair<std::vector<unsigned char>, const char*>> patterns{
        {{1, 0, 2, 1}, "GRBG"}, {{1, 2, 0, 1}, "GBRG"}, {{2, 1, 1, 0}, "BGGR"}};
    QTemporaryDir dir;
    // Together with RGGB above, these three make up the four Bayer arrangements; {1, 0, 2, 1}, for
    // instance, spells G, R, B, G.
    for (const auto& [cfa, expected] : patterns) {
        const QString path = dir.filePath(QStringLiteral("frame_%1.dng").arg(QLatin1String(expected)));
        fixtures::write_dng(path, {.sensor = fixtures::ramp(24, 24, CV_16U), .cfa = cfa});
        MessageRecorder messages;
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image) << expected;
        EXPECT_EQ(image->bayer_pattern, QLatin1String(expected));
        EXPECT_EQ(image->exposure_time, -1.0);
        // A file without an exposure time is an ordinary one: the value stays unknown and no error
        // may be reported.
        EXPECT_TRUE(messages.texts(QStringLiteral("ERROR")).isEmpty());
    }
}

TEST(RawReader, MarginsAreCroppedToTheVisibleArea) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("margins.dng"));
    const cv::Mat sensor = fixtures::ramp(30, 40, CV_16U, 500, 1);
    // x, y, width, height: columns 4 to 35 and rows 2 to 25 of the 40 by 30 sensor. Both offsets
    // are even, so the crop starts on the same colour and the pattern stays RGGB; an odd offset
    // would shift it. The first visible pixel is 500 + 2 * 40 + 4 = 584.
    const cv::Rect visible(4, 2, 32, 24);
    fixtures::write_dng(path, {.sensor = sensor, .cfa = {0, 1, 1, 2}, .active_area = visible});
    const ImagePtr image = read_disk_image(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(24, 32)"));
    EXPECT_EQ(cv::countNonZero(image->data != sensor(visible)), 0);
    EXPECT_EQ(image->bayer_pattern, QStringLiteral("RGGB"));
}

// A negative time (the unsigned rational wrapped) or 2^31 s is no exposure a camera took.
TEST(RawReader, ImpossibleExposuresAreUnknown) {
    QTemporaryDir dir;
    // 0xFFFFFFFB is -5 when its bits are read as a signed 32-bit number.
    for (const auto& exposure : {std::pair{0xFFFFFFFBu, 1u}, {2147483648u, 1u}}) {
        SCOPED_TRACE(exposure.first);
        const QString path = dir.filePath(QStringLiteral("frame.dng"));
        fixtures::write_dng(path, {.sensor = fixtures::ramp(24, 24, CV_16U), .exposure_time = exposure});
        const ImagePtr image = read_disk_image(path);
        // Only the exposure is dropped: the frame itself must still be read.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->exposure_time, -1.0);
    }
}
