// JPEG, PNG and TIFF through OpenCV's decoders, kept as stored: depth, no EXIF rotation.

#include "readers.h"

#include "disk_image_reader.h"

#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;

// OpenCV tells nothing when it cannot decode: say at least why when the file system knows.
void check_regular_file(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw ReadError(QString::fromLocal8Bit(std::strerror(ENOENT)));
    if (info.isDir()) throw ReadError(QString::fromLocal8Bit(std::strerror(EISDIR)));
    if (!info.isReadable()) throw ReadError(QString::fromLocal8Bit(std::strerror(EACCES)));
}
}  // namespace

ImagePtr _read_standard_image(const QString& path) {
    NL_TRACE(path);
    check_regular_file(path);
    cv::Mat data = cv::imread(QFile::encodeName(path).toStdString(), cv::IMREAD_UNCHANGED);
    if (data.empty()) throw ReadError(QStringLiteral("cannot decode the file as an image"));
    if (data.channels() > 1) {
        // The decoders deliver blue first; the conversion also drops an alpha channel.
        if (data.channels() != 3 && data.channels() != 4)
            throw ReadError(QStringLiteral("cannot convert an image of %1 channels to RGB").arg(data.channels()));
        cv::Mat rgb;
        cv::cvtColor(data, rgb, cv::COLOR_BGR2RGB);
        data = arrays::from_interleaved(rgb);
    }
    return _trace.result(std::make_shared<Image>(data));
}

}  // namespace nightloom
