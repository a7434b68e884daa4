// Files that are no images, broken images or no files at all: one error message each, no
// image, no crash.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "streams/readers/disk_image_reader.h"

#include <fitsio.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace nightloom;

namespace {
// Gives the disk image reader one unusable input after another and checks that each ends in a
// single error and no image. Every case carries a function that prepares its path, so one loop
// covers damaged files, folders and paths where nothing exists. Messages are recorded afresh for
// each case, and the error must name the path and then a cause. The random bytes come from a fixed
// seed, so a failure can be repeated.
QByteArray random_bytes(int size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
    return bytes;
}
}  // namespace

TEST(BadInput, EachGivesTheReadErrorAndNoImage) {
    QTemporaryDir dir;
    const QByteArray text("These are observing notes, not an image.\n");
    struct Case {
        // Also the file name inside the shared temporary folder, so names must differ from case to
        // case.
        const char* name;
        // Receives the full path. The "missing" cases leave it untouched, so that nothing is there
        // to open.
        std::function<void(const QString&)> make;
        const char* error_part;  // a part of the reader's own error text
    };
    const std::vector<Case> cases{
        {"empty.fits", [](const QString& p) { fixtures::write_bytes(p, {}); }, ""},
        {"empty.png", [](const QString& p) { fixtures::write_bytes(p, {}); }, "cannot decode"},
        {"empty.nef", [](const QString& p) { fixtures::write_bytes(p, {}); }, ""},
        {"truncated.fits",
         [](const QString& p) {
             // Written whole, then cut to 2880 + 5000 = 7880 bytes. The pixels alone take 100 *
             // 100 * 2 = 20000, so the data must run out early.
             fixtures::write_fits(p, fixtures::ramp(100, 100, CV_16U), USHORT_IMG);
             fixtures::write_bytes(p, fixtures::read_bytes(p).left(2880 + 5000));
         },
         "truncated file"},
        {"billion.fits", [](const QString& p) { fixtures::write_fits_header_only(p, 1000000000LL, 1); }, ""},
        {"billion_squared.fits", [](const QString& p) { fixtures::write_fits_header_only(p, 1000000000LL, 1000000000LL); }, ""},
        {"table.fits", [](const QString& p) { fixtures::write_fits_without_image(p); }, "no image data in file"},
        {"four_planes.fits",
         [](const QString& p) {
             // The plane count comes first: four planes of 2 by 2 pixels.
             const int sizes[] = {4, 2, 2};
             fixtures::write_fits(p, cv::Mat(3, sizes, CV_16U, cv::Scalar(1)), USHORT_IMG);
         },
         "4 planes"},
        {"random.nef", [](const QString& p) { fixtures::write_bytes(p, random_bytes(70000, 7)); }, ""},
        {"notes.CR2", [&](const QString& p) { fixtures::write_bytes(p, text); }, ""},
        {"notes.jpg", [&](const QString& p) { fixtures::write_bytes(p, text); }, "cannot decode"},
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
        // Created after the input is prepared and new for each case, so it holds only what this
        // read reports.
        MessageRecorder messages;
        EXPECT_FALSE(read_disk_image(path));
        const QStringList errors = messages.texts(QStringLiteral("ERROR"));
        // Stops the test on a wrong count, because the lines below index the first error.
        ASSERT_EQ(errors.size(), 1) << messages.all().join('\n').toStdString();
        const QString prefix = QStringLiteral("Error reading from file %1 : ").arg(path);
        EXPECT_TRUE(errors[0].startsWith(prefix)) << errors[0].toStdString();
        // Longer than the prefix means that some text follows the colon.
        EXPECT_GT(errors[0].size(), prefix.size()) << "the error names its cause";
        EXPECT_TRUE(errors[0].contains(QLatin1String(test.error_part))) << errors[0].toStdString();
        // A failed read must not leave an INFO message beside its error.
        EXPECT_TRUE(messages.texts(QStringLiteral("INFO")).isEmpty());
    }
}
