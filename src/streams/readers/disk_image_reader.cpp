/*
 * Loads one image from disk with the reader its file extension calls for. The path is made
 * absolute for reading and for messages. Read errors, lack of memory and OpenCV errors are caught,
 * reported through the message hub and answered with a null image, so callers must test the
 * result. On success the image is stamped with its origin before the hub is told.
 */
#include "disk_image_reader.h"

#include "readers.h"

#include "core/messaging.h"
#include "core/trace.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;

QString extension_of(const QString& path) {
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot names a hidden file, a trailing one no extension at all.
    if (dot <= 0 || dot == name.size() - 1) return {};
    return name.mid(dot).toLower();
}
}  // namespace

ImageFileKind image_file_kind(const QString& path) {
    const QString extension = extension_of(path);
    if (extension == QLatin1String(".fit") || extension == QLatin1String(".fits") || extension == QLatin1String(".fts"))
        return ImageFileKind::fits;
    if (extension == QLatin1String(".jpg") || extension == QLatin1String(".jpeg") ||
        extension == QLatin1String(".png") || extension == QLatin1String(".tif") || extension == QLatin1String(".tiff"))
        return ImageFileKind::standard;
    // The catch-all: an unknown or absent extension is tried as a camera raw file.
    return ImageFileKind::raw;
}

// Falls back by steps: links are resolved where possible, else the absolute path is tidied as
// text, else the path returns as given. The file itself need not exist.
QString resolved_path(const QString& path) {
    std::error_code error;
    const std::filesystem::path native(QFile::encodeName(path).toStdString());
    std::filesystem::path absolute = std::filesystem::absolute(native, error);
    if (error) return path;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    return QFile::decodeName(QByteArray::fromStdString((error ? absolute.lexically_normal() : resolved).string()));
}

void _report_fs_error(const QString& path, const QString& error) {
    NL_TRACE(path, error);
    MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Error reading from file {} : {}"),
                               {resolved_path(path), error});
}

ImagePtr read_disk_image(const QString& path) {
    NL_TRACE(path);
    const QString real_path = resolved_path(path);
    ImagePtr image;
    try {
        // The kind comes from the path as given, not the resolved one: a link latest.png to
        // frame.fits goes to the standard reader.
        switch (image_file_kind(path)) {
            case ImageFileKind::fits: image = _read_fit_image(real_path); break;
            case ImageFileKind::standard: image = _read_standard_image(real_path); break;
            case ImageFileKind::raw: image = _read_raw_image(real_path); break;
        }
    } catch (const ReadError& error) {
        _report_fs_error(real_path, QString::fromStdString(error.what()));
        return _trace.result(ImagePtr{});
    } catch (const std::bad_alloc&) {
        _report_fs_error(real_path, QStringLiteral("not enough memory to hold the image"));
        return _trace.result(ImagePtr{});
    } catch (const cv::Exception& error) {
        _report_fs_error(real_path, QString::fromStdString(error.msg));
        return _trace.result(ImagePtr{});
    }
    // A reader has to signal failure by throwing, since its result is dereferenced here.
    image->origin = QStringLiteral("FILE : ") + real_path;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Successful image read from {}"), {image->origin});
    return _trace.result(image);
}

}  // namespace nightloom
