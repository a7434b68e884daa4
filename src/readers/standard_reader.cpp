// JPEG, PNG and TIFF kept as stored: depth, no EXIF rotation, through libjpeg, libpng and libtiff
// themselves (each decoder tells why it refuses a file); the exposure time comes from their EXIF
// data.

#include "readers.h"

#include "disk_image_reader.h"
#include "jpeg_decoder.h"
#include "png_decoder.h"
#include "standard_image_structure.h"
#include "tiff_decoder.h"

#include "core/trace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <limits>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;

// Say why when the file system knows, before the decoders make less of it.
void check_regular_file(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw ReadError(QString::fromLocal8Bit(std::strerror(ENOENT)));
    if (info.isDir()) throw ReadError(QString::fromLocal8Bit(std::strerror(EISDIR)));
    if (!info.isReadable()) throw ReadError(QString::fromLocal8Bit(std::strerror(EACCES)));
}

// The whole file, read once: its structure is checked on the very bytes that are decoded, so a
// file that grows meanwhile cannot slip through half written.
QByteArray file_bytes(const QString& path, const MemoryBudget& budget) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw ReadError(file.errorString());
    check_file_size(file.size(), budget);
    if (file.size() > std::numeric_limits<int>::max())
        throw ReadError(QStringLiteral("file of %1 bytes is too large to decode").arg(file.size()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw ReadError(file.errorString());
    if (bytes.isEmpty()) throw IncompleteFileError(QStringLiteral("empty file"));
    return bytes;
}
}  // namespace

ImagePtr _read_standard_image(const QString& path, const MemoryBudget& budget) {
    NL_TRACE(path);
    check_regular_file(path);
    const QByteArray bytes = file_bytes(path, budget);
    const DecodedGeometry geometry = standard_image_geometry(bytes);
    // Grey with alpha stays grey; only the channel count of a JPEG header is final here.
    check_decoded_size(geometry.columns, geometry.rows, geometry.channels, geometry.bytes_per_sample, budget,
                       geometry.channels >= 3);
    auto image = std::make_shared<Image>(geometry.is_jpeg   ? decode_jpeg(bytes, budget)
                                         : geometry.is_tiff ? decode_tiff(bytes)
                                                            : decode_png(bytes));
    if (image->data.dims == 3) image->colour_axis = ColourAxis::last;  // the decoders interleave colour
    extract_exifs(*image, bytes);
    return _trace.result(image);
}

}  // namespace nightloom
