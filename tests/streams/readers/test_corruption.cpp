// Seeded corruption of valid FITS, PNG, JPEG and TIFF files: the readers either read an image
// or report an error, and never crash, hang or leave both undone.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "streams/readers/disk_image_reader.h"

#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
// Damages small valid images in repeatable ways and checks that the reader always settles on one
// of two outcomes: an image with data and no error, or no image and exactly one error. Five source
// files are written first, then each is damaged 40 times and read back, 200 reads in all. The
// rounds take the kinds of damage in turn by number, so the list here and the divisor in the loop
// must change together.
enum class Damage { truncate, flip_bytes, header_digits, zero_run };

// Works on its own copy of the bytes, while the generator is shared and moves on with each call.
// The input must not be empty, since bounded() needs a positive limit.
QByteArray damaged(QByteArray bytes, Damage damage, QRandomGenerator& random) {
    const int size = static_cast<int>(bytes.size());
    switch (damage) {
        // Keeps 0 to size - 1 bytes, so at least one is always lost and the file may end up empty.
        case Damage::truncate: return bytes.left(random.bounded(size));
        case Damage::flip_bytes:
            // Places may repeat and a new byte may equal the old one, so fewer than eight bytes
            // may change.
            for (int i = 0; i < 8; ++i) bytes[random.bounded(size)] = static_cast<char>(random.bounded(256));
            return bytes;
        case Damage::header_digits:
            // Header numbers (FITS cards, chunk lengths, IFD counts) rewritten with large digits.
            for (int i = 0; i < 6; ++i) {
                // Starts within the first 2880 bytes, one FITS block, or within the whole file if
                // that is shorter.
                const int at = random.bounded(std::min(size, 2880));
                for (int k = 0; k < 4 && at + k < size; ++k) bytes[at + k] = static_cast<char>('5' + random.bounded(5));
            }
            return bytes;
        case Damage::zero_run: {
            const int at = random.bounded(size);
            // Shorter near the end: in 1000 bytes, a start at 980 clears only 20.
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
    fixtures::write_fits(fits, fixtures::ramp(24, 32, CV_16U, 0, 61), USHORT_IMG, {.bayer_pattern = "RGGB", .exposure_time = 5});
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
    // One sequence runs through all sources, so adding a source or a draw changes the damage of
    // everything after it.
    QRandomGenerator random(20240601);
    for (const QString& source : sources) {
        const QByteArray original = fixtures::read_bytes(source);
        // The damaged copy keeps its source's extension.
        const QString suffix = source.mid(source.lastIndexOf(QLatin1Char('.')));
        for (int round = 0; round < 40; ++round) {
            const auto damage = static_cast<Damage>(round % 4);
            const QString path = dir.filePath(QStringLiteral("damaged_%1%2").arg(round).arg(suffix));
            fixtures::write_bytes(path, damaged(original, damage, random));
            SCOPED_TRACE(QStringLiteral("%1 round %2").arg(source).arg(round).toStdString());
            MessageRecorder messages;
            const ImagePtr image = read_disk_image(path);
            const int errors = static_cast<int>(messages.texts(QStringLiteral("ERROR")).size());
            // Either outcome is accepted, since damage may miss whatever the reader needs.
            if (image) {
                EXPECT_EQ(errors, 0);
                EXPECT_FALSE(image->data.empty());
            } else {
                EXPECT_EQ(errors, 1);
            }
        }
    }
}
