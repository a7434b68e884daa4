// JPEG, PNG and TIFF kept as stored: depth, no EXIF rotation. PNG goes through OpenCV's decoder,
// JPEG and TIFF through libjpeg and libtiff themselves; the exposure time comes from their EXIF data.

#include "readers.h"

#include "disk_image_reader.h"
#include "jpeg_decoder.h"
#include "standard_image_structure.h"
#include "tiff_decoder.h"

#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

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
template <typename Sample>
void swap_blue_and_red(cv::Mat& interleaved) {
    for (int row = 0; row < interleaved.rows; ++row) {
        Sample* pixel = interleaved.ptr<Sample>(row);
        for (int column = 0; column < interleaved.cols; ++column, pixel += 3) std::swap(pixel[0], pixel[2]);
    }
}

cv::Mat decode_with_opencv(const QByteArray& bytes) {
    const cv::Mat encoded(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.constData()));
    cv::Mat data = cv::imdecode(encoded, cv::IMREAD_UNCHANGED);
    if (data.empty()) throw ReadError(QStringLiteral("cannot decode the file as an image"));
    if (data.channels() == 1) return data;
    // The decoders deliver blue first; the conversion also drops an alpha channel.
    if (data.channels() != 3 && data.channels() != 4)
        throw ReadError(QStringLiteral("cannot convert an image of %1 channels to RGB").arg(data.channels()));
    if (data.channels() == 4) {
        cv::Mat rgb;
        cv::cvtColor(data, rgb, cv::COLOR_BGRA2RGB);
        return arrays::from_interleaved(rgb);
    }
    // In place: a converted copy would double the memory a large frame takes to read.
    switch (data.elemSize1()) {
        case 1: swap_blue_and_red<std::uint8_t>(data); break;
        case 2: swap_blue_and_red<std::uint16_t>(data); break;
        case 4: swap_blue_and_red<std::uint32_t>(data); break;
        default: swap_blue_and_red<std::uint64_t>(data); break;
    }
    return arrays::from_interleaved(data);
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
                                                            : decode_with_opencv(bytes));
    extract_exifs(*image, bytes);
    return _trace.result(image);
}

}  // namespace nightloom
