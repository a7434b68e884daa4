// JPEG, PNG and TIFF as stored: depth kept, channels in R, G, B order, alpha dropped; the EXIF
// exposure time.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "model/array_utils.h"
#include "readers/disk_image_reader.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
// A frame whose blue, green and red channels (OpenCV's order) hold distinct levels.
cv::Mat bgr_frame(int depth, int channels) {
    // 257 stretches 8-bit levels over the full 16-bit range, as 255 * 257 = 65535, and 30 becomes
    // 7710.
    const double scale = depth == CV_16U ? 257 : 1;
    std::vector<cv::Mat> planes;
    const double levels[] = {30, 120, 220, 255};  // blue, green, red, alpha
    // Only the first planes are made, so a grey frame holds the level 30 and four channels add an
    // opaque alpha.
    for (int c = 0; c < channels; ++c) planes.emplace_back(6, 8, CV_MAKETYPE(depth, 1), cv::Scalar(levels[c] * scale));
    cv::Mat merged;
    cv::merge(planes, merged);
    return merged;
}
}  // namespace

TEST(StandardReader, FormatsDepthsAndChannels) {
    // depth and channels describe the file written, shape and dtype the image expected back. They
    // differ for alpha.png, where four channels go in and three come out.
    struct Case {
        const char* name;
        int depth;
        int channels;
        const char* shape;
        const char* dtype;
    };
    const std::vector<Case> cases{
        {"grey.png", CV_8U, 1, "(6, 8)", "uint8"},           {"grey16.png", CV_16U, 1, "(6, 8)", "uint16"},
        {"colour.png", CV_8U, 3, "(6, 8, 3)", "uint8"},      {"colour16.png", CV_16U, 3, "(6, 8, 3)", "uint16"},
        {"alpha.png", CV_8U, 4, "(6, 8, 3)", "uint8"},       {"grey.tif", CV_8U, 1, "(6, 8)", "uint8"},
        {"colour16.tiff", CV_16U, 3, "(6, 8, 3)", "uint16"}, {"grey.jpg", CV_8U, 1, "(6, 8)", "uint8"},
        {"colour.jpeg", CV_8U, 3, "(6, 8, 3)", "uint8"},
    };
    QTemporaryDir dir;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QLatin1String(test.name));
        // imwrite chooses the format by the extension and takes the channels blue first.
        ASSERT_TRUE(cv::imwrite(path.toStdString(), bgr_frame(test.depth, test.channels)));
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(arrays::shape_text(image->data), QLatin1String(test.shape));
        EXPECT_EQ(arrays::dtype_name(image->data), QLatin1String(test.dtype));
        EXPECT_TRUE(image->bayer_pattern.isEmpty());
        EXPECT_EQ(image->exposure_time, -1.0);
        cv::Mat values;
        // Dividing 16-bit samples by 257 brings them back to the 8-bit levels, so the same numbers
        // serve both depths. The tolerance of 2 allows for the loss in JPEG.
        arrays::flat_view(image->data).convertTo(values, CV_64F, test.depth == CV_16U ? 1.0 / 257 : 1.0);
        if (test.channels == 1) {
            EXPECT_NEAR(values.at<double>(0, 0), 30, 2);
        } else {
            // Red first: the decoder's blue-first order is turned around, in every pixel.
            const cv::Mat samples = values.reshape(1, 1);
            // The first and the last pixel: 6 * 8 * 3 = 144 samples make 48 pixels, and the last
            // one starts at sample 3 * 47 = 141. An order turned around in only part of the frame
            // would show at the end.
            for (const int pixel : {0, static_cast<int>(samples.total() / 3) - 1}) {
                EXPECT_NEAR(samples.at<double>(0, 3 * pixel), 220, 2) << pixel;
                EXPECT_NEAR(samples.at<double>(0, 3 * pixel + 1), 120, 2) << pixel;
                EXPECT_NEAR(samples.at<double>(0, 3 * pixel + 2), 30, 2) << pixel;
            }
        }
    }
}

TEST(StandardReader, FloatingPointTiffKeepsItsValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("float.tif"));
    cv::Mat frame(3, 4, CV_32FC1, cv::Scalar(0.25));
    ASSERT_TRUE(cv::imwrite(path.toStdString(), frame));
    const ImagePtr image = read_disk_image(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(arrays::dtype_name(image->data), QStringLiteral("float32"));
    // 0.25 is exact in binary, so any rescaling of the samples to an integer range and back would
    // have to be exact to go unnoticed.
    EXPECT_FLOAT_EQ(image->data.at<float>(2, 3), 0.25F);
}

// TIFF goes through libtiff itself: planes stored apart, strips and tiles all land where they
// belong, whatever the depth.
TEST(StandardReader, TiffPixelsLandWhereTheyAreStoredInEveryLayout) {
    QTemporaryDir dir;
    // For a frame of 7 rows by 18 columns, tiles of 16 need two across, the second with only 2
    // columns in use, and one down with 7 of its 16 rows in use. Strips of 3 rows split it into 3,
    // 3 and 1, while 7 rows per strip put a whole plane into one.
    const struct {
        const char* name;
        int depth;
        int channels;
        fixtures::TiffLayout layout;
    } cases[] = {
        {"planar16", CV_16U, 3, {.planar = true}},
        {"planar8", CV_8U, 3, {.planar = true}},
        {"planar16_lzw_one_strip", CV_16U, 3, {.compression = 5, .planar = true, .rows_per_strip = 7}},
        {"planar16_tiles", CV_16U, 3, {.planar = true, .tile_size = 16}},
        {"chunky16_tiles", CV_16U, 3, {.tile_size = 16}},
        {"chunky16_deflate", CV_16U, 3, {.compression = 8, .rows_per_strip = 3}},
        {"grey16_tiles", CV_16U, 1, {.tile_size = 16}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // 7 rows of 18 columns: partial strips and tiles at the bottom and the right; every
        // sample tells its channel, row and column.
        std::vector<cv::Mat> planes;
        // The ramp adds at most 125 * 0.25 = 31.25, so the channels never overlap: at 8 bits they
        // start at 60, 120 and 180 and stay below 212, within the range of the type.
        const double unit = test.depth == CV_16U ? 1000 : 60;
        for (int k = 0; k < test.channels; ++k)
            planes.push_back(fixtures::ramp(7, 18, test.depth, unit * (k + 1), 0.25));
        cv::Mat written;
        cv::merge(planes, written);
        const QString path = dir.filePath(QStringLiteral("%1.tif").arg(QLatin1String(test.name)));
        fixtures::write_tiff(path, written, test.layout);
        MessageRecorder messages;
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image) << messages.all().join('\n').toStdString();
        // Planes stored apart must come back interleaved as well, so the expected shape does not
        // depend on the layout.
        EXPECT_EQ(arrays::shape_text(image->data),
                  test.channels == 3 ? QStringLiteral("(7, 18, 3)") : QStringLiteral("(7, 18)"));
        EXPECT_EQ(image->data.depth(), test.depth);
        EXPECT_EQ(cv::norm(arrays::flat_view(image->data), written.reshape(1, 1), cv::NORM_INF), 0);
    }
}

// PNG goes through libpng itself: the samples are those stored, in the machine's byte order,
// palettes turned into their colours.
TEST(StandardReader, PngSamplesAreThoseStored) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.png"));
    // Two entries of red, green and blue: index 0 is 10, 20, 30 and index 1 is 200, 100, 50.
    const std::vector<unsigned char> palette{10, 20, 30, 200, 100, 50};
    const struct {
        const char* name;
        // The packed bytes of each row. The lengths in the cases are given explicitly because the
        // data contain zero bytes, at which a QByteArray built from a plain literal would end.
        std::vector<QByteArray> rows;
        fixtures::PngLayout layout;
        // The number of values here is also the number of channels expected, without alpha.
        std::vector<double> first_pixel, last_pixel;
    } cases[] = {
        // one row of two pixels each
        {"grey 16-bit", {QByteArray("\x12\x34\xfe\xdc", 4)}, {.colour_type = 0, .depth = 16}, {0x1234}, {0xfedc}},
        {"colour 16-bit",
         {QByteArray("\x00\x01\x02\x03\x04\x05\xff\xfe\xfd\xfc\xfb\xfa", 12)},
         {.colour_type = 2, .depth = 16},
         {0x0001, 0x0203, 0x0405},
         {0xfffe, 0xfdfc, 0xfbfa}},
        {"grey 4-bit", {QByteArray("\x0f", 1)}, {.colour_type = 0, .depth = 4}, {0}, {255}},
        {"grey and alpha", {QByteArray("\x50\xff\x60\x00", 4)}, {.colour_type = 4}, {0x50}, {0x60}},
        {"colour and alpha",
         {QByteArray("\x01\x02\x03\xff\x04\x05\x06\x00", 8)},
         {.colour_type = 6},
         {1, 2, 3},
         {4, 5, 6}},
        {"palette of 2 colours, 1 bit",
         {QByteArray("\x40", 1)},
         {.depth = 1, .palette = palette},
         {10, 20, 30},
         {200, 100, 50}},
        {"palette", {QByteArray("\x01\x00", 2)}, {.palette = palette}, {200, 100, 50}, {10, 20, 30}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        fixtures::write_bytes(path, fixtures::png_bytes(test.rows, 2, test.layout));
        MessageRecorder messages;
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image) << messages.all().join('\n').toStdString();
        cv::Mat samples;
        arrays::flat_view(image->data).convertTo(samples, CV_64F);
        const std::size_t channels = test.first_pixel.size();
        // Asserted before the samples are indexed. An alpha channel left in would fail here: grey
        // and alpha would give 4 samples instead of 2.
        ASSERT_EQ(samples.total(), 2 * channels);
        for (std::size_t k = 0; k < channels; ++k) {
            EXPECT_EQ(samples.at<double>(0, static_cast<int>(k)), test.first_pixel[k]) << k;
            EXPECT_EQ(samples.at<double>(0, static_cast<int>(channels + k)), test.last_pixel[k]) << k;
        }
    }
}

// JPEG goes through libjpeg itself: the pixels must be those OpenCV's decoder gives.
TEST(StandardReader, JpegPixelsAreThoseOfOpenCvsDecoder) {
    QTemporaryDir dir;
    // Neither 61 nor 83 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly used. Noise fills the blocks with detail that makes differences between decoders
    // visible.
    cv::Mat noise(61, 83, CV_8UC3);
    cv::randu(noise, 0, 255);
    // The empty matrix marks the grey case, whose single-channel noise is made inside the loop.
    for (const auto& [name, frame] : {std::pair{"colour.jpg", noise}, {"grey.jpg", cv::Mat()}}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        cv::Mat written = frame.empty() ? cv::Mat(noise.rows, noise.cols, CV_8U) : frame;
        if (frame.empty()) cv::randu(written, 0, 255);
        ASSERT_TRUE(cv::imwrite(path.toStdString(), written, {cv::IMWRITE_JPEG_QUALITY, 80}));
        // JPEG is lossy, so the reference is the file decoded by OpenCV and not the matrix
        // written. IMREAD_UNCHANGED keeps a grey file at one channel.
        cv::Mat expected = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
        if (expected.channels() == 3) cv::cvtColor(expected, expected, cv::COLOR_BGR2RGB);
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        // No tolerance: the two decoders must agree on each sample.
        EXPECT_EQ(cv::norm(arrays::flat_view(image->data), expected.reshape(1, 1), cv::NORM_INF), 0);
    }
}

// A camera held on its side writes its frames as the sensor saw them, with the turn in EXIF.
TEST(StandardReader, ExifOrientationTurnsThePixelsUpright) {
    QTemporaryDir dir;
    // 16 rows by 32 columns, bright in the top-left 8 by 8 corner only.
    cv::Mat sensor(16, 32, CV_8UC3, cv::Scalar::all(0));
    // The patch fills exactly one 8 by 8 JPEG block, so its sharp edge lies on a block border and
    // compression does not smear it into the neighbours.
    sensor(cv::Rect(0, 0, 8, 8)).setTo(cv::Scalar::all(240));
    // The values serve as indices into the corners array below, so both must keep the same order.
    enum Corner { top_left, top_right, bottom_left, bottom_right };
    // All eight EXIF orientations. Each corner is expected twice, once with and once without
    // swapped sides: orientations 1 and 5 both leave the patch at the top left, and only the shape
    // tells them apart. Orientation 6, a quarter turn clockwise, moves it to the top right.
    const struct {
        int orientation;
        bool turned;  // rows and columns swapped
        Corner bright;
    } cases[] = {
        {1, false, top_left}, {2, false, top_right}, {3, false, bottom_right}, {4, false, bottom_left},
        {5, true, top_left},  {6, true, top_right},  {7, true, bottom_right},  {8, true, bottom_left},
    };
    const QString path = dir.filePath(QStringLiteral("frame.jpg"));
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        // Written anew for each case, so that the tag goes into a file without one from the case
        // before.
        ASSERT_TRUE(cv::imwrite(path.toStdString(), sensor));
        fixtures::add_exif_orientation(path, c.orientation);
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        const int rows = c.turned ? 32 : 16;
        const int columns = c.turned ? 16 : 32;
        // The shape is asserted first because the rectangles below are cut for it, and OpenCV
        // throws on one that reaches outside the image.
        ASSERT_EQ(arrays::shape(image->data), (std::vector<int>{rows, columns, 3}));
        const cv::Mat pixels = arrays::as_interleaved(image->data);
        // The far corners follow the turned size: right is 24 and bottom 8 for a frame of 16 by
        // 32, and the other way round once the sides are swapped.
        const int right = columns - 8;
        const int bottom = rows - 8;
        const cv::Rect corners[] = {{0, 0, 8, 8}, {right, 0, 8, 8}, {0, bottom, 8, 8}, {right, bottom, 8, 8}};
        // The dark corners are checked too, so a patch copied to a second place would fail as
        // well.
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_NEAR(cv::mean(pixels(corners[corner]))[0], corner == c.bright ? 240 : 0, 4) << corner;
    }
}

// Capture programs and cameras write the exposure into the EXIF data of JPEG, PNG and TIFF too.
TEST(StandardReader, ExposureTimeFromExif) {
    QTemporaryDir dir;
    for (const char* name : {"frame.jpg", "frame.tif", "frame.png"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(cv::imwrite(path.toStdString(), bgr_frame(CV_8U, 3)));
        // The tag is added to the finished file, so the same helper serves three containers that
        // each hold EXIF in their own way. 1/250 s is 0.004.
        fixtures::add_exif_exposure_time(path, 1, 250);
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        EXPECT_DOUBLE_EQ(image->exposure_time, 0.004);
    }
}

// Times no camera takes are damaged tags: the exposure stays unknown rather than spoiling the
// session's total.
TEST(StandardReader, ImpossibleExifExposuresAreUnknown) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.jpg"));
    // A negative time, the largest signed 32-bit number, and 100000 s, which is almost 28 hours.
    // The last one is a well-formed value, so the reader needs an upper limit and not just a check
    // of the sign. The first entry spells out std::pair so that the type of the list can be
    // deduced.
    for (const auto& [numerator, denominator] : {std::pair{-5, 1}, {2147483647, 1}, {100000, 1}}) {
        SCOPED_TRACE(numerator);
        ASSERT_TRUE(cv::imwrite(path.toStdString(), bgr_frame(CV_8U, 3)));
        fixtures::add_exif_exposure_time(path, numerator, denominator);
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->exposure_time, -1.0);
    }
}
