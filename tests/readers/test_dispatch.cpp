// Which reader a file name selects, the origin stamped on what is read, the pattern text.

#include "image_fixtures.h"
#include "message_recorder.h"

#include "readers/disk_image_reader.h"
#include "readers/readers.h"

#include <fitsio.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(ImageFileKind, ByLowerCasedExtensionOfTheLastComponent) {
    // The names cover mixed case, several dots and dots in a folder name. An extension that is not
    // recognised falls back to raw, which is why a text file and a bare name expect raw too.
    const std::vector<std::pair<const char*, ImageFileKind>> cases{
        {"IMG_0042.CR2", ImageFileKind::raw},
        {"light.FITS", ImageFileKind::fits},
        {"a.fit", ImageFileKind::fits},
        {"b.fts", ImageFileKind::fits},
        {"frame.Jpeg", ImageFileKind::standard},
        {"x.jpg", ImageFileKind::standard},
        {"x.PNG", ImageFileKind::standard},
        {"x.tif", ImageFileKind::standard},
        {"x.TIFF", ImageFileKind::standard},
        {"notes.txt", ImageFileKind::raw},
        {"no_extension", ImageFileKind::raw},
        {"/scan/.fits", ImageFileKind::raw},       // a hidden name has no extension
        {"/scan/frame.", ImageFileKind::raw},      // nor a name ending in a dot
        {"/scan.fits/frame", ImageFileKind::raw},  // only the last component counts
        {"/scan/frame.fits.nef", ImageFileKind::raw},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(image_file_kind(QString::fromLatin1(name)), kind) << name;
}

TEST(BayerPatternText, LettersOfTheDescriptionAtEachIndex) {
    // Each index picks one letter of the description, and 1 and 3 both name a green: {0, 1, 3, 2}
    // over RGBG gives R, G, G, B.
    EXPECT_EQ(bayer_pattern_text({0, 1, 3, 2}, QStringLiteral("RGBG")), QStringLiteral("RGGB"));
    EXPECT_EQ(bayer_pattern_text({1, 0, 2, 3}, QStringLiteral("RGBG")), QStringLiteral("GRBG"));
    EXPECT_EQ(bayer_pattern_text({2, 3, 1, 0}, QStringLiteral("RGBG")), QStringLiteral("BGGR"));
    // A 6x6 X-Trans tile, or a description that names fewer colours than an index needs.
    EXPECT_THROW(bayer_pattern_text(std::vector<int>(36, 1), QStringLiteral("RGBG")), ReadError);
    // Index 4 is one past the last letter of RGBG, so there is no colour to name.
    EXPECT_THROW(bayer_pattern_text({0, 1, 4, 2}, QStringLiteral("RGBG")), ReadError);
    EXPECT_THROW(bayer_pattern_text({6}, QStringLiteral("RGB")), ReadError);
}

TEST(ReadDiskImage, OriginNamesTheLinkTargetAndTheReadIsAnnounced) {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("light.fits"));
    fixtures::write_fits(target, fixtures::ramp(2, 3, CV_16U), USHORT_IMG);
    const QString link = dir.filePath(QStringLiteral("link.fits"));
    ASSERT_TRUE(QFile::link(target, link));
    // Taken after the file is written, since Qt returns an empty canonical path for a file that
    // does not exist. It also resolves links in the temporary folder's own path.
    const QString real_target = QFileInfo(target).canonicalFilePath();

    MessageRecorder messages;
    const ImagePtr image = read_disk_image(link);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->origin, QStringLiteral("FILE : ") + real_target);
    // Comparing the whole list also fails on a second INFO message, not just on a wrong text.
    EXPECT_EQ(messages.texts(QStringLiteral("INFO")),
              QStringList{QStringLiteral("Successful image read from FILE : ") + real_target});
    EXPECT_FALSE(image->ticket);
    EXPECT_FALSE(image->destination);
}

TEST(ReadDiskImage, RelativePathsAreReportedAbsolute) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process, so it is put back before the ASSERT
    // below can leave the test and before the temporary folder is removed.
    QDir::setCurrent(dir.path());
    MessageRecorder messages;
    EXPECT_FALSE(read_disk_image(QStringLiteral("sub/../missing.fits")));
    QDir::setCurrent(previous);
    const QStringList errors = messages.texts(QStringLiteral("ERROR"));
    ASSERT_EQ(errors.size(), 1);
    // A missing file has no canonical path, so the expected one is built from its folder. No
    // folder "sub" is created, so "sub/.." has to be resolved in the text of the path. Only the
    // start is compared because the reason for the failure follows it.
    EXPECT_TRUE(
        errors[0].startsWith(QStringLiteral("Error reading from file %1 : ")
                                 .arg(QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/missing.fits"))))
        << errors[0].toStdString();
}
