// Seeded corruption of valid FITS, PNG, JPEG and TIFF files: the readers either read an image
// or report an error, and never crash, hang or leave both undone.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "readers/disk_image_reader.h"

#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
enum class Damage { truncate, flip_bytes, header_digits, zero_run };

QByteArray damaged(QByteArray bytes, Damage damage, QRandomGenerator& random) {
    const int size = static_cast<int>(bytes.size());
    switch (damage) {
        case Damage::truncate: return bytes.left(random.bounded(size));
        case Damage::flip_bytes:
            for (int i = 0; i < 8; ++i) bytes[random.bounded(size)] = static_cast<char>(random.bounded(256));
            return bytes;
        case Damage::header_digits:
            // Header numbers (FITS cards, chunk lengths, IFD counts) rewritten with large digits.
            for (int i = 0; i < 6; ++i) {
                const int at = random.bounded(std::min(size, 2880));
                for (int k = 0; k < 4 && at + k < size; ++k) bytes[at + k] = static_cast<char>('5' + random.bounded(5));
            }
            return bytes;
        case Damage::zero_run: {
            const int at = random.bounded(size);
            for (int k = at; k < std::min(size, at + 64); ++k) bytes[k] = 0;
            return bytes;
        }
    }
    return bytes;
}
}  // namespace

TEST(Corruption, SeededDamageIsReadOrReportedNeverCrashes) {
    QTemporaryDir dir;
    std::vector<QString> sources;
    const QString fits = dir.filePath(QStringLiteral("source.fits"));
    fixtures::write_fits(fits, fixtures::ramp(24, 32, CV_16U, 0, 61), USHORT_IMG,
                         {.bayer_pattern = "RGGB", .exposure_time = 5});
    sources.push_back(fits);
    const QString compressed = dir.filePath(QStringLiteral("source_compressed.fits"));
    fixtures::write_compressed_fits(compressed, fixtures::ramp(24, 32, CV_16U, 0, 61));
    sources.push_back(compressed);
    cv::Mat colour(24, 32, CV_8UC3);
    cv::randu(colour, 0, 255);
    for (const char* name : {"source.png", "source.jpg", "source.tif"}) {
        const QString path = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(cv::imwrite(path.toStdString(), colour));
        sources.push_back(path);
    }
    QRandomGenerator random(20240601);
    for (const QString& source : sources) {
        const QByteArray original = fixtures::read_bytes(source);
        const QString suffix = source.mid(source.lastIndexOf(QLatin1Char('.')));
        for (int round = 0; round < 40; ++round) {
            const auto damage = static_cast<Damage>(round % 4);
            const QString path = dir.filePath(QStringLiteral("damaged_%1%2").arg(round).arg(suffix));
            fixtures::write_bytes(path, damaged(original, damage, random));
            SCOPED_TRACE(QStringLiteral("%1 round %2").arg(source).arg(round).toStdString());
            MessageRecorder messages;
            const ImagePtr image = read_disk_image(path);
            const int errors = static_cast<int>(messages.texts(QStringLiteral("ERROR")).size());
            if (image) {
                EXPECT_EQ(errors, 0);
                EXPECT_FALSE(image->data.empty());
            } else {
                EXPECT_EQ(errors, 1);
            }
        }
    }
}

namespace {
const std::vector<std::pair<int, const char*>> COMPRESSIONS{
    {RICE_1, "rice"}, {GZIP_1, "gzip"}, {GZIP_2, "gzip2"}, {HCOMPRESS_1, "hcompress"}, {PLIO_1, "plio"}};

QByteArray compressed_source(const QTemporaryDir& dir, int compression, const char* name) {
    const QString path = dir.filePath(QStringLiteral("source_%1.fits").arg(QLatin1String(name)));
    fixtures::write_compressed_fits(path, fixtures::ramp(40, 48, CV_16U, 0, 7), {}, compression);
    return fixtures::read_bytes(path);
}
}  // namespace

// Keyword values that made cfitsio divide by zero, overrun its heap or read out of bounds
// inside the decompression. cfitsio takes ZVAL1 and ZVAL2 of a Rice image by their place, reads
// logicals, quoted numbers and reals as integers, and swaps the two when they look reversed.
// It also finds keywords whatever their case, reads a value after an "=" with no blank behind
// it, and takes a table for a compressed image on any ZIMAGE starting with T.
TEST(Corruption, CompressionKeywordsCfitsioWouldTrustAreRefused) {
    QTemporaryDir dir;
    struct Case {
        int compression;
        std::vector<std::pair<QByteArray, QByteArray>> cards;
        const char* error_part;
        std::vector<std::pair<QByteArray, QByteArray>> cards_rewritten = {};  // keyword, whole new card
    };
    const std::vector<Case> cases{
        {RICE_1, {{"ZTILE1", "0"}}, "ZTILE1 = 0 is outside"},
        {RICE_1, {{"ZTILE2", "0"}}, "ZTILE2 = 0 is outside"},
        {RICE_1, {{"ZVAL1", "0"}}, "ZVAL1 (Rice block size) = 0 is outside"},
        {RICE_1, {{"ZVAL1", "0.5"}}, "ZVAL1 (Rice block size) = 0 is outside"},
        {RICE_1, {{"ZVAL1", "F"}}, "ZVAL1 (Rice block size) = 0 is outside"},
        {RICE_1, {{"ZVAL1", "'0'"}}, "ZVAL1 (Rice block size) = 0 is outside"},
        {RICE_1, {{"ZVAL1", "-32"}}, "ZVAL1 (Rice block size) = -32 is outside"},
        {RICE_1, {{"ZNAME1", "'BYTEPIX'"}, {"ZVAL1", "0"}}, "ZVAL1 (Rice block size) = 0 is outside"},
        {RICE_1, {{"ZVAL2", "3"}}, "ZVAL2 (Rice bytes per pixel) = 3 is not"},
        {RICE_1, {{"ZVAL2", "0"}}, "ZVAL2 (Rice bytes per pixel) = 0 is not"},
        {RICE_1, {{"ZVAL1", "0"}, {"ZVAL2", "32"}}, "ZVAL2 (Rice bytes per pixel) = 0 is not"},
        // HCOMPRESS keeps its scale, 0 for lossless, where Rice keeps the block size.
        {HCOMPRESS_1, {{"ZCMPTYPE", "'RICE_1'"}}, "ZVAL1 (Rice block size) = 0 is outside"},
        {GZIP_1, {{"ZTILE1", "0"}}, "ZTILE1 = 0 is outside"},
        {PLIO_1, {{"ZTILE2", "0"}}, "ZTILE2 = 0 is outside"},
        {HCOMPRESS_1, {{"ZTILE2", "0"}}, "ZTILE2 = 0 is outside"},
        {HCOMPRESS_1, {{"ZNAXIS1", "1"}}, "does not hold"},
        {HCOMPRESS_1, {{"ZNAXIS1", "255"}}, "tiles announced"},
        {HCOMPRESS_1, {{"ZNAXIS2", "255"}}, "tiles announced"},
        {RICE_1, {{"NAXIS2", "1000"}}, "truncated file"},
        {RICE_1, {{"ZCMPTYPE", "'LZW_9'"}}, "no known algorithm"},
        {RICE_1, {{"ZBITPIX", "7"}}, "no FITS pixel type"},
        // The table's own sizes as text or below zero: cfitsio asks for petabytes.
        {RICE_1, {{"NAXIS2", "'40'"}}, "NAXIS2 is written as text"},
        {RICE_1, {{"NAXIS1", "'8'"}}, "NAXIS1 is written as text"},
        {RICE_1, {{"NAXIS2", "-1"}}, "NAXIS2 = -1 is negative"},
        {RICE_1, {}, "ZTILE1 = 0 is outside", {{"ZTILE1", "ztile1  =                    0"}}},
        {RICE_1, {}, "ZTILE1 = 0 is outside", {{"ZTILE1", "ZTILE1  =0"}}},
        {RICE_1, {}, "ZTILE1 is no integer", {{"ZTILE1", "ZTILE1  =0                  48 / tile size"}}},
        {RICE_1, {}, "ZVAL1 (Rice block size) = 0 is outside", {{"ZVAL1", "zval1   =                    0"}}},
        {RICE_1, {}, "ZVAL1 (Rice block size) = 0 is outside", {{"ZVAL1", "ZVAL1   =0"}}},
        {RICE_1, {{"ZTILE1", "0"}}, "ZTILE1 = 0 is outside", {{"ZIMAGE", "ZIMAGE  =T"}}},
        {RICE_1, {{"ZTILE1", "0"}}, "ZTILE1 = 0 is outside", {{"ZIMAGE", "ZIMAGE  =                 TRUE"}}},
        {RICE_1, {{"ZTILE1", "0"}}, "ZTILE1 = 0 is outside", {{"XTENSION", "XTENSION= 'A3DTABLE'"}}},
    };
    for (const Case& test : cases) {
        QByteArray bytes = compressed_source(dir, test.compression, "case");
        QStringList changes;
        for (const auto& [key, value] : test.cards) {
            bytes = fixtures::with_fits_card(bytes, key, value);
            changes << QString::fromLatin1(key + "=" + value);
        }
        for (const auto& [key, card] : test.cards_rewritten) {
            bytes = fixtures::with_fits_card_text(bytes, key, card);
            changes << QString::fromLatin1(card);
        }
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(test.compression).arg(changes.join(' ')).toStdString());
        const QString path = dir.filePath(QStringLiteral("patched.fits"));
        fixtures::write_bytes(path, bytes);
        MessageRecorder messages;
        EXPECT_FALSE(read_disk_image(path));
        const QStringList errors = messages.texts(QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(test.error_part)) << errors[0].toStdString();
    }
}

// Every algorithm's tiles under every other algorithm's name: cfitsio decodes them with the
// algorithm named, and the parameters of the one that wrote them.
TEST(Corruption, RelabelledCompressionIsReadOrReportedNeverCrashes) {
    QTemporaryDir dir;
    for (const auto& [written, written_name] : COMPRESSIONS) {
        const QByteArray source = compressed_source(dir, written, written_name);
        for (const char* label : {"'RICE_1'", "'GZIP_1'", "'GZIP_2'", "'HCOMPRESS_1'", "'PLIO_1'", "'NOCOMPRESS'"}) {
            SCOPED_TRACE(
                QStringLiteral("%1 as %2").arg(QLatin1String(written_name), QLatin1String(label)).toStdString());
            const QString path = dir.filePath(QStringLiteral("relabelled.fits"));
            fixtures::write_bytes(path, fixtures::with_fits_card(source, "ZCMPTYPE", label));
            MessageRecorder messages;
            const ImagePtr image = read_disk_image(path);
            EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).size(), image ? 0 : 1);
        }
    }
}

// Random values, large, small, negative and near the right one, in the keywords that drive
// the decompression of each algorithm.
TEST(Corruption, MutatedCompressionKeywordsAreReadOrReportedNeverCrash) {
    QTemporaryDir dir;
    QRandomGenerator random(20261215);
    const std::vector<QByteArray> keys{"ZTILE1", "ZTILE2",  "ZNAXIS1", "ZNAXIS2", "ZNAXIS", "ZVAL1",
                                       "ZVAL2",  "ZBITPIX", "NAXIS1",  "NAXIS2",  "PCOUNT"};
    const std::vector<long long> values{
        0,           1, -1, 2, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 255, 256, 65535, 2147483647LL, -2147483648LL,
        4294967296LL};
    for (const auto& [compression, name] : COMPRESSIONS) {
        const QByteArray source = compressed_source(dir, compression, name);
        for (int round = 0; round < 60; ++round) {
            QByteArray bytes = source;
            QStringList changes;
            for (int change = 0; change < 1 + round % 3; ++change) {
                const QByteArray& key = keys[random.bounded(static_cast<int>(keys.size()))];
                const QByteArray value = QByteArray::number(values[random.bounded(static_cast<int>(values.size()))]);
                try {
                    bytes = fixtures::with_fits_card(bytes, key, value);
                    changes << QString::fromLatin1(key + "=" + value);
                } catch (const std::invalid_argument&) {
                    // That algorithm writes no such keyword.
                }
            }
            const QString path = dir.filePath(QStringLiteral("mutated.fits"));
            fixtures::write_bytes(path, bytes);
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(QLatin1String(name), changes.join(' ')).toStdString());
            MessageRecorder messages;
            const ImagePtr image = read_disk_image(path);
            EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).size(), image ? 0 : 1);
        }
    }
}

// cfitsio keeps growing its buffer for a damaged GZIP tile until memory runs out.
TEST(Corruption, ADamagedGzipTileIsRefusedBeforeCfitsioInflatesIt) {
    QTemporaryDir dir;
    for (const int compression : {GZIP_1, GZIP_2}) {
        QByteArray bytes = compressed_source(dir, compression, "gzip");
        const qsizetype stream = bytes.indexOf(QByteArray("\x1f\x8b\x08", 3));
        ASSERT_GT(stream, 0);
        bytes.remove(stream + 12, 5);
        const QString path = dir.filePath(QStringLiteral("damaged.fits"));
        fixtures::write_bytes(path, bytes);
        MessageRecorder messages;
        EXPECT_FALSE(read_disk_image(path));
        EXPECT_EQ(messages.texts(QStringLiteral("ERROR")).filter(QStringLiteral("GZIP tile 1 is damaged")).size(), 1)
            << messages.all().join('\n').toStdString();
    }
}

// JPEGs that libjpeg decodes with a warning only, filling what is missing with grey: each one is
// a read failure, and a size the data cannot hold is refused before anything is allocated.
TEST(Corruption, DamagedJpegsAreRefusedNotFilledWithGrey) {
    QTemporaryDir dir;
    cv::Mat noise(64, 96, CV_8UC3);
    cv::randu(noise, 0, 255);
    const QString source = dir.filePath(QStringLiteral("source.jpg"));
    ASSERT_TRUE(cv::imwrite(source.toStdString(), noise, {cv::IMWRITE_JPEG_QUALITY, 90}));
    const QByteArray bytes = fixtures::read_bytes(source);
    const QByteArray end_marker("\xFF\xD9", 2);
    const qsizetype scan = bytes.indexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(scan, 0);
    ASSERT_GT(frame, 0);
    const qsizetype data =
        scan + 2 + ((static_cast<unsigned char>(bytes[scan + 2]) << 8) | static_cast<unsigned char>(bytes[scan + 3]));
    const qsizetype data_bytes = bytes.size() - 2 - data;
    // 12000 rows of 8000 columns claimed by a frame header.
    QByteArray huge = bytes.left(data + 300) + end_marker;
    huge.replace(frame + 5, 4, QByteArray("\x2E\xE0\x1F\x40", 4));
    const struct {
        const char* name;
        QByteArray bytes;
        QString error_part;
    } cases[] = {
        {"scan cut short, end marker kept", bytes.left(data + data_bytes / 3) + end_marker,
         QStringLiteral("corrupt JPEG file: Corrupt JPEG data: premature end of data segment")},
        {"headers straight followed by the end marker", bytes.left(data) + end_marker,
         QStringLiteral("corrupt JPEG file")},
        {"a small file claiming 8000 x 12000 pixels", huge,
         QStringLiteral("corrupt JPEG file: %1 bytes cannot hold an image of 8000 x 12000 pixels").arg(huge.size())},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = dir.filePath(QStringLiteral("damaged.jpg"));
        fixtures::write_bytes(path, test.bytes);
        MessageRecorder messages;
        EXPECT_FALSE(read_disk_image(path));
        const QStringList errors = messages.texts(QStringLiteral("ERROR"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(test.error_part)) << errors[0].toStdString();
    }
}

// cfitsio's Rice decoder counts a run of zero bits with no look at the end of the tile's bytes,
// and its PLIO decoder reads as many words as the tile's own header says: a damaged tile sends
// either past its buffer.
TEST(Corruption, DamagedRiceAndPlioTilesAreRefusedBeforeCfitsioRunsOffTheirEnd) {
    QTemporaryDir dir;
    for (const auto& [compression, name] : {std::pair{RICE_1, "Rice"}, {PLIO_1, "PLIO"}}) {
        SCOPED_TRACE(name);
        QByteArray bytes = compressed_source(dir, compression, name);
        const QString source = dir.filePath(QStringLiteral("source_%1.fits").arg(QLatin1String(name)));
        fitsfile* file = nullptr;
        int status = 0;
        fits_open_diskfile(&file, QFile::encodeName(source).constData(), READONLY, &status);
        fits_movabs_hdu(file, 2, nullptr, &status);
        int column = 0;
        char column_name[] = "COMPRESSED_DATA";
        fits_get_colnum(file, CASEINSEN, column_name, &column, &status);
        int type = 0;
        LONGLONG repeat = 0, width = 0, length = 0, offset = 0, header_start = 0, data_start = 0, data_end = 0;
        fits_get_coltypell(file, column, &type, &repeat, &width, &status);
        fits_read_descriptll(file, column, 1, &length, &offset, &status);
        fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
        long row_bytes = 0, rows = 0;
        fits_read_key(file, TLONG, "NAXIS1", &row_bytes, nullptr, &status);
        fits_read_key(file, TLONG, "NAXIS2", &rows, nullptr, &status);
        fits_close_file(file, &status);
        ASSERT_EQ(status, 0);
        const qsizetype stream = data_start + row_bytes * rows + offset;
        if (compression == RICE_1) {
            // The first pixel, then a block split of 1 and nothing but zero bits to the tile's end.
            bytes[stream + 2] = '\x20';
            for (qsizetype at = stream + 3; at < stream + length * width; ++at) bytes[at] = 0;
        } else {
            // A long line list of 0x7fff << 15 words.
            bytes.replace(stream + 4, 6, QByteArray("\x00\x01\x7f\xff\x7f\xff", 6));
        }
        const QString path = dir.filePath(QStringLiteral("damaged.fits"));
        fixtures::write_bytes(path, bytes);
        MessageRecorder messages;
        EXPECT_FALSE(read_disk_image(path));
        EXPECT_EQ(messages.texts(QStringLiteral("ERROR"))
                      .filter(QStringLiteral("%1 tile 1 is damaged or cut short").arg(QLatin1String(name)))
                      .size(),
                  1)
            << messages.all().join('\n').toStdString();
    }
}
