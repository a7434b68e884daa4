/*
 * Encodes a 16-bit picture to TIFF, PNG or JPEG in memory and puts the bytes on disk.
 * encode_image_file checks the ending and the layout, then converts the samples to the encoder's
 * channel order. write_encoded_file writes the bytes to a temporary file and hands it to
 * move_into_place. Encoding and writing are separate steps, so one encoding can serve several
 * destinations. Failures come back as a WriteOutcome with a reason, and a failed write leaves an
 * existing destination as it was.
 */
#include "image_writer.h"

#include "core/trace.h"
#include "core/write_all.h"
#include "model/array_utils.h"
#include "processing/display/eight_bit.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.output";
constexpr int PNG_COMPRESSION = 9;
constexpr int JPEG_QUALITY = 85;

// The conversions need interleaved samples, so planes-first data is refused, as is a matrix with
// gaps between its rows.
bool is_output_layout(const Image& image) {
    return image.data.depth() == CV_16U && image.data.isContinuous() && image.colour_axis != ColourAxis::first;
}

// OpenCV's encoders expect blue first: a red-green-blue sample (10, 20, 30) becomes (30, 20, 10),
// and a grey 7 becomes (7, 7, 7).
cv::Mat to_bgr(const cv::Mat& samples) {
    cv::Mat bgr;
    cv::cvtColor(samples, bgr, samples.channels() == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_GRAY2BGR);
    return bgr;
}

QString system_reason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

// Writes every byte to a new file at path, or removes what it wrote: a full disk leaves no
// truncated file behind. The reason of a failure is the system's.
WriteOutcome write_bytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) return {false, system_reason(errno)};
    int error = write_all(file, bytes.data(), bytes.size());
    // Closing can report a write error that came late, so it counts as a failure too; an error
    // from write_all came first and is the one kept.
    if (::close(file) != 0 && !error) error = errno;
    if (!error) return {true, QString()};
    ::unlink(name.constData());
    return {false, system_reason(error)};
}

// OpenCV's encoders report a failure without a reason: the file itself is written by our own
// code, which can name it (no space left, permission denied).
EncodedImage encode_with_opencv(const char* extension, const cv::Mat& bgr, const std::vector<int>& parameters) {
    EncodedImage encoded;
    try {
        if (!cv::imencode(extension, bgr, encoded.bytes, parameters))
            encoded.outcome = {false, QStringLiteral("the image could not be encoded")};
    } catch (const cv::Exception& exception) {
        encoded.outcome = {false, QString::fromStdString(exception.err)};
    }
    return encoded;
}

WriteOutcome not_in_output_layout(const cv::Mat& data) {
    return {false, QStringLiteral("Image data is %1 %2, not uint16 rows by columns (by 3)")
                       .arg(arrays::shape_text(data), arrays::dtype_name(data))};
}
}  // namespace

// Straight from the 16-bit red-green-blue samples, in one pass.
cv::Mat _jpeg_samples(const cv::Mat& samples) {
    cv::Mat bgr(samples.rows, samples.cols, CV_8UC3);
    to_eight_bit_bgr(samples, bgr.data, bgr.step, 3);
    return bgr;
}

EncodedImage encode_image_file(const Image& image, const QString& destination) {
    NL_TRACE(&image, destination);
    const bool tiff = destination.endsWith(QStringLiteral(".tiff"));
    const bool png = destination.endsWith(QStringLiteral(".png"));
    const bool jpeg = destination.endsWith(QStringLiteral(".jpg"));
    if (!tiff && !png && !jpeg) return {{}, {false, QStringLiteral("Unsupported File format for ") + destination}};
    if (!is_output_layout(image)) return {{}, not_in_output_layout(image.data)};
    const cv::Mat samples = image.as_channels();
    if (tiff) return encode_with_opencv(".tiff", to_bgr(samples), {});
    if (png) return encode_with_opencv(".png", to_bgr(samples), {cv::IMWRITE_PNG_COMPRESSION, PNG_COMPRESSION});
    return encode_with_opencv(".jpg", _jpeg_samples(samples), {cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY});
}

// Only the temporary file is touched until all bytes are written, so a full disk costs the new
// picture but not the one already at destination.
WriteOutcome write_encoded_file(const std::vector<std::uint8_t>& bytes, const QString& destination) {
    NL_TRACE(bytes.size(), destination);
    const QString temporary = temporary_path_for(destination);
    WriteOutcome outcome = write_bytes(temporary, bytes);
    if (!outcome.success) return outcome;
    return move_into_place(temporary, destination);
}

// The temporary file must share the destination's folder, because a rename cannot cross file
// systems: /a/stack.png is written as /a/NTQstack.png.
QString temporary_path_for(const QString& destination) {
    const QFileInfo info(destination);
    return info.dir().filePath(QStringLiteral("NTQ") + info.fileName());
}

int remove_temporary_files(const QString& folder, const QStringList& base_names) {
    NL_TRACE(folder, base_names);
    if (folder.isEmpty()) return 0;
    QStringList patterns;
    for (const QString& base : base_names)
        for (const char* extension : {"jpg", "png", "tiff", "fits"})
            patterns << QStringLiteral("NTQ%1*.%2").arg(base, QLatin1String(extension));
    int removed = 0;
    QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System))
        if (dir.remove(name)) ++removed;
    return removed;
}

WriteOutcome write_image_file(const Image& image, const QString& destination) {
    NL_TRACE(&image, destination);
    const EncodedImage encoded = encode_image_file(image, destination);
    if (!encoded.outcome.success) return encoded.outcome;
    return write_encoded_file(encoded.bytes, destination);
}

WriteOutcome move_into_place(const QString& temporary, const QString& destination) {
    // POSIX rename replaces the destination in one step.
    const std::filesystem::path temporary_file(QFile::encodeName(temporary).toStdString());
    std::error_code error;
    std::filesystem::rename(temporary_file, std::filesystem::path(QFile::encodeName(destination).toStdString()), error);
    if (error) {
        // The clean-up has its own error code, so the reason reported stays that of the failed
        // rename.
        std::error_code ignored;
        std::filesystem::remove(temporary_file, ignored);
        return {false, system_reason(error.value())};
    }
    return {true, QString()};
}

}  // namespace nightloom
