// Files that are no images, broken images or no files at all: one error message each, no
// image, no crash.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "readers/disk_image_reader.h"

#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace nightloom;

namespace {
QByteArray random_bytes(int size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
    return bytes;
}
cv::Mat noise() {
    cv::Mat image(64, 80, CV_8UC3);
    cv::randu(image, 0, 255);
    return image;
}

QByteArray encoded(const char* extension) {
    std::vector<uchar> bytes;
    cv::imencode(extension, noise(), bytes);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

void put_big_endian(QByteArray& bytes, qsizetype at, quint32 value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (count - 1 - i)));
}

// A small image whose header now claims 30000 x 30000 pixels.
QByteArray huge_png() {
    QByteArray bytes = encoded(".png");
    put_big_endian(bytes, 16, 30000, 4);
    put_big_endian(bytes, 20, 30000, 4);
    return bytes;
}

QByteArray huge_jpeg() {
    QByteArray bytes = encoded(".jpg");
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    put_big_endian(bytes, frame + 5, 30000, 2);
    put_big_endian(bytes, frame + 7, 30000, 2);
    return bytes;
}

QByteArray huge_tiff() {
    QByteArray bytes = encoded(".tif");
    // Little-endian, as OpenCV writes it: the first directory's width and length entries.
    const auto read = [&](qsizetype at, int count) {
        quint32 value = 0;
        for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<uchar>(bytes[at + i]);
        return value;
    };
    const qsizetype directory = read(4, 4);
    for (quint32 entry = 0; entry < read(directory, 2); ++entry) {
        const qsizetype at = directory + 2 + 12 * entry;
        const quint32 tag = read(at, 2);
        if (tag != 256 && tag != 257) continue;
        bytes[at + 2] = 4;  // LONG
        bytes[at + 3] = 0;
        for (int i = 0; i < 4; ++i) bytes[at + 8 + i] = static_cast<char>(30000 >> (8 * i));
    }
    return bytes;
}
// An 8-bit colour TIFF of noise stored raw, its Compression tag then changed to claim another
// scheme over the same bytes.
QByteArray tiff_with_compression_lie(int compression) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raw.tif"));
    fixtures::write_tiff(path, noise(), {.rows_per_strip = 64});
    return fixtures::with_tiff_tag(fixtures::read_bytes(path), 259, compression);
}

// An LZW strip with a run of its codes overwritten.
QByteArray tiff_with_damaged_lzw_strip() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lzw.tif"));
    fixtures::write_tiff(path, noise(), {.compression = 5, .rows_per_strip = 64});
    QByteArray bytes = fixtures::read_bytes(path);
    bytes.replace(8 + 200, 16, QByteArray(16, '\xff'));
    return bytes;
}

// A palette image of 16 colours over 6 rows of 8 pixels, one of them indexing a colour beyond.
QByteArray png_with_palette_index(int index) {
    std::vector<QByteArray> rows(6, QByteArray("\x00\x01\x02\x03\x04\x05\x06\x0f", 8));
    rows[4][3] = static_cast<char>(index);
    std::vector<unsigned char> palette(3 * 16);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<unsigned char>(i * 5);
    return fixtures::png_bytes(rows, 8, {.palette = palette});
}

// Colour rows whose header claims fewer of them than the data holds, or more.
QByteArray png_with_height(int claimed_rows) {
    return fixtures::png_bytes(std::vector<QByteArray>(6, QByteArray(3 * 8, '\x40')), 8,
                               {.colour_type = 2, .claimed_rows = claimed_rows});
}

// A FITS frame that lost bytes inside its data: what follows them moves up into the padding.
QByteArray fits_with_bytes_deleted(const QString& path) {
    fixtures::write_fits(path, fixtures::ramp(24, 32, CV_16U, 0, 61), USHORT_IMG, {.bayer_pattern = "RGGB"});
    return fixtures::read_bytes(path).remove(2880 + 700, 86);
}
}  // namespace

TEST(BadInput, EachGivesTheReadErrorAndNoImage) {
    QTemporaryDir dir;
    const QByteArray text("These are observing notes, not an image.\n");
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* error_part;  // a part of the reader's own error text
    };
    const std::vector<Case> cases{
        {"empty.fits", [](const QString& p) { fixtures::write_bytes(p, {}); }, ""},
        {"empty.png", [](const QString& p) { fixtures::write_bytes(p, {}); }, "empty file"},
        {"empty.nef", [](const QString& p) { fixtures::write_bytes(p, {}); }, ""},
        {"truncated.fits",
         [](const QString& p) {
             fixtures::write_fits(p, fixtures::ramp(100, 100, CV_16U), USHORT_IMG);
             fixtures::write_bytes(p, fixtures::read_bytes(p).left(2880 + 5000));
         },
         "truncated file"},
        {"bytes_deleted.fits", [](const QString& p) { fixtures::write_bytes(p, fits_with_bytes_deleted(p)); },
         "truncated file: the image data and its padding end at byte 5760, the file has 5674 bytes"},
        {"billion.fits", [](const QString& p) { fixtures::write_fits_header_only(p, 1000000000LL, 1); }, ""},
        // A gigabyte of sparse file behind a valid header: no camera makes such frames.
        {"sparse.fits",
         [](const QString& p) {
             fixtures::write_fits_header_only(p, 23170, 23170);
             QFile(p).resize(2880 + 23170LL * 23170 * 2);
         },
         "image of 23170 x 23170 pixels is larger than any camera frame"},
        // Well-formed headers of 30000 x 30000 pixels around a few bytes of data.
        {"huge.png", [](const QString& p) { fixtures::write_bytes(p, huge_png()); },
         "image of 30000 x 30000 pixels is larger than any camera frame"},
        {"huge.jpg", [](const QString& p) { fixtures::write_bytes(p, huge_jpeg()); },
         "image of 30000 x 30000 pixels is larger than any camera frame"},
        {"huge.tif", [](const QString& p) { fixtures::write_bytes(p, huge_tiff()); },
         "image of 30000 x 30000 pixels is larger than any camera frame"},
        {"billion_squared.fits",
         [](const QString& p) { fixtures::write_fits_header_only(p, 1000000000LL, 1000000000LL); }, ""},
        {"table.fits", [](const QString& p) { fixtures::write_fits_without_image(p); }, "no image data in file"},
        {"four_planes.fits",
         [](const QString& p) {
             const int sizes[] = {4, 2, 2};
             fixtures::write_fits(p, cv::Mat(3, sizes, CV_16U, cv::Scalar(1)), USHORT_IMG);
         },
         "4 planes"},
        {"random.nef", [](const QString& p) { fixtures::write_bytes(p, random_bytes(70000, 7)); }, ""},
        {"notes.CR2", [&](const QString& p) { fixtures::write_bytes(p, text); }, ""},
        {"notes.jpg", [&](const QString& p) { fixtures::write_bytes(p, text); }, "cannot decode"},
        // Half-written files: the decoders would fill the rest with grey and call it a success.
        {"half.jpg",
         [](const QString& p) { fixtures::write_bytes(p, encoded(".jpg").left(encoded(".jpg").size() / 2)); },
         "truncated file: no JPEG end-of-image marker"},
        {"half.png",
         [](const QString& p) { fixtures::write_bytes(p, encoded(".png").left(encoded(".png").size() / 2)); },
         "truncated file: the PNG data stops inside chunk 'IDAT'"},
        {"half.tif",
         [](const QString& p) { fixtures::write_bytes(p, encoded(".tif").left(encoded(".tif").size() / 2)); },
         "truncated file: no complete TIFF image directory"},
        // 8-bit TIFFs whose Compression tag lies over raw data, and a damaged LZW strip: read
        // through libtiff's RGBA interface with its errors ignored, each became black pixels.
        {"compression_0.tif", [](const QString& p) { fixtures::write_bytes(p, tiff_with_compression_lie(0)); },
         "damaged TIFF file"},
        {"compression_lzw.tif", [](const QString& p) { fixtures::write_bytes(p, tiff_with_compression_lie(5)); },
         "damaged TIFF file: strip 1 does not decode"},
        {"compression_deflate.tif", [](const QString& p) { fixtures::write_bytes(p, tiff_with_compression_lie(8)); },
         "damaged TIFF file: strip 1 does not decode"},
        {"compression_34892.tif", [](const QString& p) { fixtures::write_bytes(p, tiff_with_compression_lie(34892)); },
         "damaged TIFF file"},
        {"compression_50000.tif", [](const QString& p) { fixtures::write_bytes(p, tiff_with_compression_lie(50000)); },
         "damaged TIFF file"},
        {"damaged_lzw.tif", [](const QString& p) { fixtures::write_bytes(p, tiff_with_damaged_lzw_strip()); },
         "damaged TIFF file: strip 1 does not decode"},
        // The palette's own length is the first index beyond it: libpng checks only above.
        {"palette_index_16.png", [](const QString& p) { fixtures::write_bytes(p, png_with_palette_index(16)); },
         "damaged PNG file: palette index 16 at row 5, column 4 is beyond the 16 colours of the palette"},
        {"palette_index_200.png", [](const QString& p) { fixtures::write_bytes(p, png_with_palette_index(200)); },
         "damaged PNG file: palette index 200"},
        {"height_short.png", [](const QString& p) { fixtures::write_bytes(p, png_with_height(4)); },
         "damaged PNG file: IDAT: Too much image data"},
        {"height_tall.png", [](const QString& p) { fixtures::write_bytes(p, png_with_height(9)); },
         "damaged PNG file: Not enough image data"},
        {"notes.txt", [&](const QString& p) { fixtures::write_bytes(p, text); }, ""},
        {"folder.fits", [](const QString& p) { QDir().mkpath(p); }, ""},
        {"folder.png", [](const QString& p) { QDir().mkpath(p); }, "Is a directory"},
        {"folder", [](const QString& p) { QDir().mkpath(p); }, ""},
        {"missing.fits", [](const QString&) {}, ""},
        {"missing.tif", [](const QString&) {}, "No such file"},
        {"missing.CR2", [](const QString&) {}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QLatin1String(test.name));
        test.make(path);
        MessageRecorder messages;
        EXPECT_FALSE(read_disk_image(path));
        const QStringList errors = messages.texts(QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1) << messages.all().join('\n').toStdString();
        const QString prefix = QStringLiteral("Error reading from file %1 : ").arg(path);
        EXPECT_TRUE(errors[0].startsWith(prefix)) << errors[0].toStdString();
        EXPECT_GT(errors[0].size(), prefix.size()) << "the error names its cause";
        EXPECT_TRUE(errors[0].contains(QLatin1String(test.error_part))) << errors[0].toStdString();
        EXPECT_TRUE(messages.texts(QStringLiteral("INFO")).isEmpty());
    }
}
