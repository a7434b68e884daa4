// FITS frames of every BITPIX, scaled data, colour cubes, keywords, compressed extensions.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "model/array_utils.h"
#include "readers/disk_image_reader.h"

#include <fitsio.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
// Converting to double lets one comparison serve all depths. The index counts samples row by row:
// in a frame of 3 rows by 5 columns, 6 is row 1, column 1, and 14 is the last pixel.
double value_at(const cv::Mat& data, int index) {
    cv::Mat values;
    arrays::flat_view(data).convertTo(values, CV_64F);
    return values.at<double>(0, index);
}
}  // namespace

TEST(FitsReader, EveryBitpixGivesItsElementTypeWithTheStoredValues) {
    // written_depth is the depth of the matrix handed to the fixture, which may differ from the
    // type stored: signed bytes, for instance, are written from a 16-bit matrix. first and step
    // define the ramp, and dtype is what the reader must return.
    struct Case {
        int bitpix;
        int written_depth;
        double first;
        double step;
        const char* dtype;
    };
    // Unsigned and 64-bit integers have no cv::Mat depth of their own: they come as float64.
    const std::vector<Case> cases{
        {BYTE_IMG, CV_8U, 0, 17, "uint8"},
        {SBYTE_IMG, CV_16S, -128, 17, "int8"},
        {SHORT_IMG, CV_16S, -32768, 4369, "int16"},
        {USHORT_IMG, CV_32S, 0, 4369, "uint16"},
        {LONG_IMG, CV_32S, -2147483647, 2e8, "int32"},
        {ULONG_IMG, CV_64F, 0, 2.8e8, "float64"},
        {LONGLONG_IMG, CV_64F, -1e12, 1e11, "float64"},
        {FLOAT_IMG, CV_32F, -1.5, 0.25, "float32"},
        {DOUBLE_IMG, CV_64F, -1e300, 1e299, "float64"},
    };
    QTemporaryDir dir;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bitpix);
        // CFITSIO's codes for floating-point images are negative (-32 and -64), and adding 100
        // turns them into plain names such as frame_68 and frame_36. Each case gets a file of its
        // own.
        const QString path = dir.filePath(QStringLiteral("frame_%1.fits").arg(test.bitpix + 100));
        // 3 rows by 5 columns: a transposed read would show in the shape and the values.
        const cv::Mat written = fixtures::ramp(3, 5, test.written_depth, test.first, test.step);
        fixtures::write_fits(path, written, test.bitpix);
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 5)"));
        EXPECT_EQ(arrays::dtype_name(image->data), QString::fromLatin1(test.dtype));
        // The first, a middle and the last pixel. The steps keep the last value, first + 14 *
        // step, within the stored type: 14 * 17 = 238 for uint8, -128 + 238 = 110 for int8, 14 *
        // 2.8e8 = 3.92e9 for unsigned 32-bit.
        for (int index : {0, 6, 14}) EXPECT_DOUBLE_EQ(value_at(image->data, index), value_at(written, index));
    }
}

TEST(FitsReader, UnsignedSixteenBitsKeepTheirFullRange) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("u16.fits"));
    cv::Mat written(2, 2, CV_16U);
    written.at<std::uint16_t>(0, 0) = 0;
    // With the offset of 32768 the four values are stored as -32768, -1, 0 and 32767. They are
    // both ends of the range and the two neighbours where the stored sign changes, so a missed or
    // doubled offset shows at once.
    written.at<std::uint16_t>(0, 1) = 32767;
    written.at<std::uint16_t>(1, 0) = 32768;
    written.at<std::uint16_t>(1, 1) = 65535;
    fixtures::write_fits(path, written, USHORT_IMG);  // BITPIX 16 with BZERO 32768
    const ImagePtr image = read_disk_image(path);
    ASSERT_TRUE(image);
    // The depth is asserted first because OpenCV throws when it compares matrices of different
    // types.
    ASSERT_EQ(image->data.depth(), CV_16U);
    EXPECT_EQ(cv::countNonZero(image->data != written), 0);
}

// A frame large enough for many stripes: random values over the full 16-bit range, the frame's
// last pixels included, come back where they were written.
TEST(FitsReader, LargeFramesKeepEveryValue) {
    QTemporaryDir dir;
    const struct {
        int bitpix;
        int depth;
        const char* name;
    } cases[] = {{USHORT_IMG, CV_16U, "uint16"},
                 {SHORT_IMG, CV_16S, "int16"},
                 {FLOAT_IMG, CV_32F, "float32"},
                 {DOUBLE_IMG, CV_64F, "float64"}};
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.fits").arg(c.name));
        cv::Mat written(413, 517, c.depth);
        // The upper bound of randu is exclusive, so signed frames span -32768 to 32767 and
        // unsigned ones 0 to 65535. The floating-point frames use the unsigned bounds.
        cv::randu(written, c.depth == CV_16S ? -32768 : 0, c.depth == CV_16S ? 32768 : 65536);
        fixtures::write_fits(path, written, c.bitpix);
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(arrays::dtype_name(image->data), QString::fromLatin1(c.name));
        // The infinity norm is the largest single difference, so zero means that each of the
        // 213521 pixels matches exactly.
        EXPECT_EQ(cv::norm(image->data, written, cv::NORM_INF), 0.0) << c.name;
    }
}

TEST(FitsReader, ScaledIntegersComeAsFloatingPoint) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scaled.fits"));
    // With a scale of 0.5 the ramp 0, 0.5, 1, 1.5 is stored as the integers 0, 1, 2, 3. The reader
    // has to multiply them back, and an integer result could not hold the halves.
    fixtures::write_fits(path, fixtures::ramp(2, 2, CV_32F, 0, 0.5), SHORT_IMG, {.bscale = 0.5});
    const ImagePtr image = read_disk_image(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(arrays::dtype_name(image->data), QStringLiteral("float32"));
    EXPECT_FLOAT_EQ(image->data.at<float>(1, 1), 1.5F);
    // Floating-point data may carry a scale too.
    const QString floats = dir.filePath(QStringLiteral("scaled_floats.fits"));
    // Here 1.5 is stored as 6, so a reader that applies the scale to integer data alone would
    // return 6.
    fixtures::write_fits(floats, fixtures::ramp(2, 2, CV_32F, 0, 0.5), FLOAT_IMG, {.bscale = 0.25});
    const ImagePtr scaled_floats = read_disk_image(floats);
    ASSERT_TRUE(scaled_floats);
    EXPECT_FLOAT_EQ(scaled_floats->data.at<float>(1, 1), 1.5F);
}

TEST(FitsReader, KeywordsGiveBayerPatternAndExposure) {
    QTemporaryDir dir;
    const QString with = dir.filePath(QStringLiteral("with.fits"));
    const QString without = dir.filePath(QStringLiteral("without.fits"));
    fixtures::write_fits(with, fixtures::ramp(4, 4, CV_16U), USHORT_IMG,
                         {.bayer_pattern = "GRBG", .exposure_time = 30});
    fixtures::write_fits(without, fixtures::ramp(4, 4, CV_16U), USHORT_IMG);

    const ImagePtr declared = read_disk_image(with);
    ASSERT_TRUE(declared);
    EXPECT_EQ(declared->bayer_pattern, QStringLiteral("GRBG"));
    EXPECT_EQ(declared->exposure_time, 30.0);
    EXPECT_TRUE(declared->needs_debayering());

    const ImagePtr plain = read_disk_image(without);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->bayer_pattern.isEmpty());
    // -1 stands for an unknown exposure, which keeps it apart from any real time.
    EXPECT_EQ(plain->exposure_time, -1.0);
}

// Some programs write the pattern in lower case, with blanks around it.
TEST(FitsReader, BayerPatternIsReadWhateverItsCase) {
    QTemporaryDir dir;
    // FITS treats trailing blanks in a text value as insignificant but leading ones as part of it,
    // so the case with a blank in front needs trimming by the reader.
    for (const char* written : {"rggb", " Rggb", "rGgB  "}) {
        SCOPED_TRACE(written);
        const QString path = dir.filePath(QStringLiteral("lower.fits"));
        fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG, {.bayer_pattern = written});
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bayer_pattern, QStringLiteral("RGGB"));
    }
}

// Pixels an integer image marks missing with its BLANK value are no light: NaN, which the
// stages after reading leave out, instead of -32768 or 0.
TEST(FitsReader, BlankPixelsBecomeNaN) {
    QTemporaryDir dir;
    // The result type must hold NaN as well as the stored integers. float32 represents all 8-bit
    // and 16-bit values exactly, but with 24 significant bits not all 32-bit ones, so those come
    // as float64.
    const struct {
        int bitpix;
        int written_depth;
        const char* blank;
        double blank_value;
        const char* dtype;
    } cases[] = {{SHORT_IMG, CV_16S, "-32768", -32768, "float32"},
                 {LONG_IMG, CV_32S, "-2147483648", -2147483648.0, "float64"},
                 {BYTE_IMG, CV_8U, "255", 255, "float32"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.bitpix);
        cv::Mat written = fixtures::ramp(3, 4, test.written_depth, 10, 3);
        // The blank is set through a double copy, so that one at<double> call serves the three
        // depths. All three blank values are exact in a double, and the conversion back does not
        // change them.
        cv::Mat values;
        written.convertTo(values, CV_64F);
        values.at<double>(1, 2) = test.blank_value;
        values.convertTo(written, test.written_depth);
        const QString path = dir.filePath(QStringLiteral("blank.fits"));
        fixtures::write_fits(path, written, test.bitpix, {.cards = {{"BLANK", test.blank}}});
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(arrays::dtype_name(image->data), QLatin1String(test.dtype));
        cv::Mat read;
        image->data.convertTo(read, CV_64F);
        EXPECT_TRUE(std::isnan(read.at<double>(1, 2)));
        EXPECT_EQ(read.at<double>(0, 0), 10);
        // The neighbours must stay as written: the last pixel is number 11 of the ramp, 10 + 11 *
        // 3 = 43.
        EXPECT_EQ(read.at<double>(2, 3), 43);
    }
}

TEST(FitsReader, ColourCubeKeepsItsPlanesFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cube.fits"));
    // The sizes run plane, row, column, and all three differ, so swapped axes show in the shape.
    const int sizes[] = {3, 4, 5};
    cv::Mat cube(3, sizes, CV_16U);
    for (int k = 0; k < 3; ++k) arrays::plane(cube, k).setTo(1000 * (k + 1));
    fixtures::write_fits(path, cube, USHORT_IMG);
    const ImagePtr image = read_disk_image(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(3, 4, 5)"));
    // The last pixel of each plane, row 3 and column 4, must hold 1000, 2000 and 3000 in that
    // order. A reader that mixed planes or interleaved the samples would return another level.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(arrays::plane(image->data, k).at<std::uint16_t>(3, 4), 1000 * (k + 1));
    EXPECT_TRUE(image->is_color());
}

TEST(FitsReader, ImageInACompressedExtensionIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("compressed.fits"));
    const cv::Mat written = fixtures::ramp(20, 30, CV_16U, 100, 7);
    // FITS keeps a compressed image in a table extension, never in the primary header unit, so the
    // reader has to look past the first unit to find the pixels. The ramp runs from 100 to 100 +
    // 599 * 7 = 4293.
    fixtures::write_compressed_fits(path, written, {.bayer_pattern = "RGGB", .exposure_time = 2.5});
    const ImagePtr image = read_disk_image(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(arrays::dtype_name(image->data), QStringLiteral("uint16"));
    // An exact match also requires that the 16-bit values survive compression without loss.
    EXPECT_EQ(cv::countNonZero(image->data != written), 0);
    EXPECT_EQ(image->bayer_pattern, QStringLiteral("RGGB"));
    EXPECT_EQ(image->exposure_time, 2.5);
}

TEST(FitsReader, BracketsInTheNameAreNoFileNameSyntax) {
    QTemporaryDir dir;
    // CFITSIO's extended file name syntax takes a bracketed part such as [1] for the number of an
    // extension. The path must reach it as a literal name, or the file would not be found.
    const QString path = dir.filePath(QStringLiteral("m42[1].fits"));
    fixtures::write_fits(path, fixtures::ramp(2, 2, CV_8U), BYTE_IMG);
    EXPECT_TRUE(read_disk_image(path));
}

TEST(FitsReader, ThePointingIsReadInDegreesOrSexagesimalText) {
    // An empty ra and dec mean that the frame must come without a pointing. scale_arcsec has a
    // default, so that only the cases with a usable WCS need to give it.
    struct Case {
        std::vector<std::pair<std::string, std::string>> cards;
        std::optional<double> ra, dec;
        std::optional<double> scale_arcsec = {};  // from a WCS
    };
    // Worked values: 05 35 16.8 is 5.588 hours, times 15 gives 83.82 degrees, and -10 wraps to
    // 350. The centre of a 4 by 4 frame is FITS pixel 2.5, so CRPIX 1 leaves 1.5 * 0.01 = 0.015
    // degrees on each axis, and 0.01 degrees is 36 arcseconds. With CRPIX 2.5 the centre is CRVAL
    // itself, and 0.0005 degrees is 1.8 arcseconds. GLON is a galactic longitude, not a right
    // ascension, and gives no pointing.
    const Case cases[] = {
        {{{"RA", "83.82"}, {"DEC", "-5.39"}}, 83.82, -5.39},
        // Capture programs write the mount's place as text, right ascension in hours.
        {{{"OBJCTRA", "'05 35 16.8'"}, {"OBJCTDEC", "'-05 23 24'"}}, 83.82, -5.39},
        {{{"OBJCTRA", "'05:35:16.8'"}, {"OBJCTDEC", "'-00:30:00'"}}, 83.82, -0.5},  // the sign covers the minutes
        {{{"RA", "-10"}, {"DEC", "20"}}, 350.0, 20.0},
        {{{"RA", "83.82"}}, std::nullopt, std::nullopt},                     // half a pointing is none
        {{{"RA", "83.82"}, {"DEC", "95"}}, std::nullopt, std::nullopt},      // no such declination
        {{{"OBJCTRA", "'05 75 00'"}, {"OBJCTDEC", "'+10 00 00'"}}, std::nullopt, std::nullopt},
        {{{"OBJCTRA", "'M 42'"}, {"OBJCTDEC", "'+10 00 00'"}}, std::nullopt, std::nullopt},
        // A solved frame's WCS wins over the mount's word: the picture's centre, off the tangent
        // point by 1.5 pixels of 36 arcseconds each way.
        {{{"CTYPE1", "'RA---TAN'"}, {"CRVAL1", "83.82"}, {"CRVAL2", "0"}, {"CRPIX1", "1"}, {"CRPIX2", "1"},
          {"CD1_1", "-0.01"}, {"CD1_2", "0"}, {"CD2_1", "0"}, {"CD2_2", "0.01"}, {"RA", "10"}, {"DEC", "10"}},
         83.805, 0.015, 36.0},
        {{{"CTYPE1", "'RA---TAN-SIP'"}, {"CRVAL1", "83.82"}, {"CRVAL2", "-5.39"}, {"CRPIX1", "2.5"},
          {"CRPIX2", "2.5"}, {"CDELT1", "-0.0005"}, {"CDELT2", "0.0005"}}, 83.82, -5.39, 1.8},
        {{{"CTYPE1", "'GLON-TAN'"}, {"CRVAL1", "83.82"}, {"CRVAL2", "-5.39"}}, std::nullopt, std::nullopt},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("pointing.fits"));
        // All cases share one path. Removing the last frame first means that a failed write cannot
        // pass off the previous case's cards as this one's.
        QFile::remove(path);
        fixtures::write_fits(path, fixtures::ramp(4, 4, CV_16U), USHORT_IMG, {.cards = c.cards});
        const ImagePtr image = read_disk_image(path);
        ASSERT_TRUE(image);
        const std::string what = c.cards.front().second;
        EXPECT_EQ(image->pointing_ra_deg.has_value(), c.ra.has_value()) << what;
        // A failed EXPECT does not end the test, so the value is compared only where both sides
        // have one, and an empty optional is never dereferenced.
        if (c.ra && image->pointing_ra_deg) EXPECT_NEAR(*image->pointing_ra_deg, *c.ra, 1e-6) << what;
        if (c.dec && image->pointing_dec_deg) EXPECT_NEAR(*image->pointing_dec_deg, *c.dec, 1e-6) << what;
        EXPECT_EQ(image->pixel_scale_arcsec.has_value(), c.scale_arcsec.has_value()) << what;
        if (c.scale_arcsec && image->pixel_scale_arcsec)
            EXPECT_NEAR(*image->pixel_scale_arcsec, *c.scale_arcsec, 1e-9) << what;
    }
}
