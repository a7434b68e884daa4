/*
 * Writes 16-bit grey or colour images to TIFF, PNG or JPEG, chosen by the destination's extension.
 * The data is first encoded into a temporary file beside the destination, which is then renamed
 * over it, so a reader of the destination does not meet a half-written image. TIFF and PNG keep 16
 * bits a sample, while JPEG samples are reduced to 8. Failures come back as an outcome with a
 * message, which is empty when the encoder or the rename failed.
 */
#include "image_writer.h"

#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.output";
// The top of PNG's 0 to 9 range: the pixels are lossless at each level, so this trades time for
// file size.
constexpr int PNG_COMPRESSION = 9;
constexpr int JPEG_QUALITY = 85;

// Three dimensions with the colour as the last one, rows × columns × 3, held as single-channel
// samples rather than as an OpenCV three-channel image.
bool is_colour_last(const cv::Mat& data) { return data.dims == 3 && data.size[2] == 3 && data.channels() == 1; }

// The savers check this before converting, because the conversions take the depth and shape for
// granted. A view with gaps between its rows is refused too.
bool is_output_layout(const cv::Mat& data) {
    return data.depth() == CV_16U && data.isContinuous() &&
           (is_colour_last(data) || (data.dims == 2 && data.channels() == 1));
}

// OpenCV's writer expects blue first. Grey is spread over three equal channels, so the files hold
// three channels either way, and the 16-bit depth is kept.
cv::Mat to_bgr(const cv::Mat& data) {
    cv::Mat bgr;
    if (is_colour_last(data)) cv::cvtColor(arrays::as_interleaved(data), bgr, cv::COLOR_RGB2BGR);
    else cv::cvtColor(data, bgr, cv::COLOR_GRAY2BGR);
    return bgr;
}

WriteOutcome write_with_opencv(const QString& target_path, const cv::Mat& bgr, const std::vector<int>& parameters) {
    try {
        return {cv::imwrite(QFile::encodeName(target_path).toStdString(), bgr, parameters), QString()};
    } catch (const cv::Exception&) {
        // The writer says no more on failure than a false answer does.
        return {false, QString()};
    }
}

WriteOutcome not_in_output_layout(const cv::Mat& data) {
    return {false, QStringLiteral("Image data is %1 %2, not uint16 rows by columns (by 3)")
                       .arg(arrays::shape_text(data), arrays::dtype_name(data))};
}
}  // namespace

// Straight from the 16-bit red-green-blue samples, in one pass.
cv::Mat _jpeg_samples(const cv::Mat& data) {
    // From here a pixel is either one grey sample or three interleaved ones, and channels tells
    // which.
    const cv::Mat samples = is_colour_last(data) ? arrays::as_interleaved(data) : data;
    const int channels = samples.channels();
    cv::Mat bgr(samples.rows, samples.cols, CV_8UC3);
    // Each strip writes its own rows of bgr and just reads samples, so the strips need no locking.
    cv::parallel_for_(cv::Range(0, samples.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const auto* in = samples.ptr<std::uint16_t>(r);
            auto* out = bgr.ptr<std::uint8_t>(r);
            int i = 0;
#if CV_SIMD
            if (channels == 3) {
                // sample / 257 is the high half of sample * 0xFF01, shifted right by 8.
                const cv::v_uint16 factor = cv::vx_setall_u16(0xFF01);
                // One 8-bit vector holds as many samples as two 16-bit ones, hence two loads per
                // turn. With 16 lanes and 100 columns, this loop covers 96 and leaves 4 to the
                // scalar loop.
                constexpr int step = cv::v_uint8::nlanes;
                constexpr int half = cv::v_uint16::nlanes;
                for (; i + step <= samples.cols; i += step) {
                    cv::v_uint16 low[3], high[3];
                    cv::v_load_deinterleave(in + 3 * i, low[0], low[1], low[2]);
                    cv::v_load_deinterleave(in + 3 * (i + half), high[0], high[1], high[2]);
                    cv::v_uint8 eight[3];
                    // Gives exactly what the scalar division gives: 256 becomes 0, 257 becomes 1
                    // and 65535 becomes 255, so the pack has nothing to clip.
                    for (int k = 0; k < 3; ++k)
                        eight[k] = cv::v_pack(cv::v_mul_hi(low[k], factor) >> 8, cv::v_mul_hi(high[k], factor) >> 8);
                    // Stored in reverse order, which turns red-green-blue into blue-green-red.
                    cv::v_store_interleave(out + 3 * i, eight[2], eight[1], eight[0]);
                }
            }
#endif
            // Finishes the columns that do not fill a vector, and does the whole row for grey
            // images or builds without SIMD, where i is still 0.
            for (; i < samples.cols; ++i) {
                const std::uint16_t* pixel = in + i * channels;
                // The indexes serve both layouts: with three channels they read 2, 1, 0, and with
                // one they read 0 three times. Red-green-blue (257, 514, 65535) is stored as 255,
                // 2, 1.
                out[3 * i] = static_cast<std::uint8_t>(pixel[channels - 1] / 257);
                out[3 * i + 1] = static_cast<std::uint8_t>(pixel[channels > 1 ? 1 : 0] / 257);
                out[3 * i + 2] = static_cast<std::uint8_t>(pixel[0] / 257);
            }
        }
    });
    return bgr;
}

WriteOutcome _save_image_as_tiff(const cv::Mat& data, const QString& target_path) {
    NL_TRACE(arrays::shape_text(data), target_path);
    if (!is_output_layout(data)) return not_in_output_layout(data);
    return write_with_opencv(target_path, to_bgr(data), {});
}

WriteOutcome _save_image_as_png(const cv::Mat& data, const QString& target_path) {
    NL_TRACE(arrays::shape_text(data), target_path);
    if (!is_output_layout(data)) return not_in_output_layout(data);
    return write_with_opencv(target_path, to_bgr(data), {cv::IMWRITE_PNG_COMPRESSION, PNG_COMPRESSION});
}

WriteOutcome _save_image_as_jpg(const cv::Mat& data, const QString& target_path) {
    NL_TRACE(arrays::shape_text(data), target_path);
    if (!is_output_layout(data)) return not_in_output_layout(data);
    return write_with_opencv(target_path, _jpeg_samples(data), {cv::IMWRITE_JPEG_QUALITY, JPEG_QUALITY});
}

// The same directory means the same file system in the ordinary case, which a rename needs. The
// prefix goes in front so that the extension, by which imwrite picks its encoder, survives:
// out/a.png gives out/NTQa.png.
QString temporary_path_for(const QString& destination) {
    const QFileInfo info(destination);
    return info.dir().filePath(QStringLiteral("NTQ") + info.fileName());
}

WriteOutcome write_image_file(const cv::Mat& data, const QString& destination) {
    NL_TRACE(arrays::shape_text(data), destination);
    const QString temporary = temporary_path_for(destination);
    WriteOutcome outcome{false, QString()};
    // The comparison is case-sensitive and knows these three spellings: .TIFF, .tif or .jpeg ends
    // in the error below, before a file is written.
    if (destination.endsWith(QStringLiteral(".tiff"))) outcome = _save_image_as_tiff(data, temporary);
    else if (destination.endsWith(QStringLiteral(".png"))) outcome = _save_image_as_png(data, temporary);
    else if (destination.endsWith(QStringLiteral(".jpg"))) outcome = _save_image_as_jpg(data, temporary);
    else return {false, QStringLiteral("Unsupported File format for ") + destination};
    if (!outcome.success) return outcome;

    // POSIX rename replaces the destination in one step.
    const std::filesystem::path temporary_file(QFile::encodeName(temporary).toStdString());
    std::error_code error;
    std::filesystem::rename(temporary_file, std::filesystem::path(QFile::encodeName(destination).toStdString()), error);
    if (error) {
        // The outcome is already a failure, so an error while removing the temporary file is
        // dropped instead of hiding it or throwing.
        std::error_code ignored;
        std::filesystem::remove(temporary_file, ignored);
        return {false, QString()};
    }
    return {true, QString()};
}

}  // namespace nightloom
