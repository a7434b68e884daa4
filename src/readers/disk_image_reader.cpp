/*
 * Reads one image file by picking a decoder from the file name's extension and turning the
 * decoder's exceptions into a ReadAttempt. try_read_disk_image does the work and announces success
 * itself, while read_disk_image adds the error report for callers that do not retry. Paths are
 * made absolute and free of symbolic links before they are opened or shown.
 */
#include "disk_image_reader.h"

#include "readers.h"

#include "core/messaging.h"
#include "core/trace.h"

#include <QFile>
#include <QSet>

#include <filesystem>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;

// Lower-cased and with its dot: "M31.FITS" gives ".fits". The folders are cut off first, so
// "/a.b/frame" gives an empty string.
QString extension_of(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, a trailing one no extension at all.
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot).toLower();
}
}  // namespace

// RAW is the fallback for every other extension, even none, so this answer alone does not show
// that the file is an image.
ImageFileKind image_file_kind(const QString& path) {
    const QString extension = extension_of(path);
    if (extension == QLatin1String(".fit") || extension == QLatin1String(".fits") || extension == QLatin1String(".fts"))
        return ImageFileKind::fits;
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg") ||
        extension == QLatin1String(".png") || extension == QLatin1String(".tif") || extension == QLatin1String(".tiff"))
        return ImageFileKind::standard;
    return ImageFileKind::raw;
}

bool is_image_file_name(const QString& path) {
    // Camera RAW formats that LibRaw decodes.
    static const QSet<QString> RAW_EXTENSIONS{
        QStringLiteral(".3fr"), QStringLiteral(".ari"), QStringLiteral(".arw"), QStringLiteral(".bay"),
        QStringLiteral(".cap"), QStringLiteral(".cr2"), QStringLiteral(".cr3"), QStringLiteral(".crw"),
        QStringLiteral(".dcr"), QStringLiteral(".dcs"), QStringLiteral(".dng"), QStringLiteral(".drf"),
        QStringLiteral(".eip"), QStringLiteral(".erf"), QStringLiteral(".fff"), QStringLiteral(".gpr"),
        QStringLiteral(".iiq"), QStringLiteral(".k25"), QStringLiteral(".kdc"), QStringLiteral(".mdc"),
        QStringLiteral(".mef"), QStringLiteral(".mos"), QStringLiteral(".mrw"), QStringLiteral(".nef"),
        QStringLiteral(".nrw"), QStringLiteral(".orf"), QStringLiteral(".ori"), QStringLiteral(".pef"),
        QStringLiteral(".ptx"), QStringLiteral(".pxn"), QStringLiteral(".raf"), QStringLiteral(".raw"),
        QStringLiteral(".rw2"), QStringLiteral(".rwl"), QStringLiteral(".rwz"), QStringLiteral(".sr2"),
        QStringLiteral(".srf"), QStringLiteral(".srw"), QStringLiteral(".sti"), QStringLiteral(".x3f")};
    // A raw kind may just be the fallback, so it counts only when the extension is also in the
    // set; "notes.txt" fails here.
    return image_file_kind(path) != ImageFileKind::raw || RAW_EXTENSIONS.contains(extension_of(path));
}

// Uses the error_code overloads, so that a file system failure yields a less resolved path instead
// of an exception.
QString resolved_path(const QString& path) {
    std::error_code error;
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
    std::filesystem::path absolute = std::filesystem::absolute(native, error);
    if (error) return path;
    // Resolves links in the leading part that exists and only normalises the rest, which lets a
    // file not yet there have a path. If that fails, the absolute path is tidied as text, with
    // links left in.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return QFile::decodeName(QByteArray::fromStdString((error ? absolute.lexically_normal() : resolved).string()));
}

void _report_fs_error(const QString& path, const QString& error) {
    NL_TRACE(path, error);
    MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Error reading from file {} : {}"),
                               {resolved_path(path), error});
}

ReadAttempt try_read_disk_image(const QString& path, const MemoryBudget& budget) {
    NL_TRACE(path);
    const QString real_path = resolved_path(path);
    ReadAttempt attempt;
    try {
        // The kind comes from the path as given, not the resolved one: a link named "last.fits" is
        // read as FITS whatever its target is called.
        switch (image_file_kind(path)) {
            case ImageFileKind::fits: attempt.image = _read_fit_image(real_path, budget); break;
            case ImageFileKind::standard: attempt.image = _read_standard_image(real_path, budget); break;
            case ImageFileKind::raw: attempt.image = _read_raw_image(real_path, budget); break;
        }
    } catch (const IncompleteFileError& error) {
        // Kept apart from the other failures because only this one tells the caller that a later
        // try may succeed.
        attempt.incomplete = true;
        attempt.error = QString::fromStdString(error.what());
    } catch (const ReadError& error) {
        attempt.error = QString::fromStdString(error.what());
    } catch (const std::bad_alloc&) {
        attempt.error = QStringLiteral("not enough memory to hold the image");
    } catch (const cv::Exception& error) {
        attempt.error = QString::fromStdString(error.msg);
    }
    // After a caught exception the image is still null, so neither the origin nor the success
    // message below applies.
    if (!attempt.image) return attempt;
    attempt.image->origin = QStringLiteral("FILE : ") + real_path;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Successful image read from {}"),
                              {attempt.image->origin_text()});
    return attempt;
}

// Makes a single attempt: an incomplete file is reported like any other failure, and the
// incomplete flag is dropped.
ImagePtr read_disk_image(const QString& path, const MemoryBudget& budget) {
    NL_TRACE(path);
    ReadAttempt attempt = try_read_disk_image(path, budget);
    if (!attempt.image) _report_fs_error(path, attempt.error);
    return _trace.result(attempt.image);
}

}  // namespace nightloom
