/*
 * Turns a rendered 16-bit frame into a finished file on disk. write_frame drives the work: it
 * picks a temporary name, hands the frame to write_fits or write_standard, then renames the
 * result, and a failure on the way ends in a NightloomException after the temporary file has been
 * removed. The FITS path passes one cfitsio status through the header helpers to the sample data,
 * so the first error survives to the end. The other path encodes in memory with OpenCV and writes
 * the bytes through QFile. The format also fixes the channel layout and extension, so layout_of
 * and extension_of must agree with what these writers expect.
 */
#include "cli/simulator/frame_writer.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace nightloom::simulator {

namespace {

// Goes through the same byte encoding that Qt uses for file names, so that std::filesystem and
// cfitsio address the same file for names outside ASCII.
std::filesystem::path native_path(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Joins the short text for status with the messages cfitsio has queued, separated by semicolons.
// Reading takes each message off the library's stack, so the loop ends when the stack is empty and
// old messages cannot turn up in the text of a later failure.
QString fits_error_text(int status) {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    QString result = QString::fromLatin1(text);
    char detail[FLEN_ERRMSG] = {};
    while (fits_read_errmsg(detail)) result += QStringLiteral("; ") + QString::fromLatin1(detail).trimmed();
    return result;
}

// Nothing is checked between the calls: cfitsio functions return at once when status already holds
// an error, so the first failure passes through unchanged. The values are copied into locals
// because fits_update_key takes a non-const pointer.
void write_cards(fitsfile* file, const CaptureCards& cards, int& status) {
    QByteArray image_type = cards.image_type.toLatin1();
    fits_update_key(file, TSTRING, "IMAGETYP", image_type.data(), "type of the frame", &status);
    double temperature = cards.temperature;
    fits_update_key(file, TDOUBLE, "CCD-TEMP", &temperature, "[C] sensor temperature", &status);
    double gain = cards.gain;
    fits_update_key(file, TDOUBLE, "GAIN", &gain, "sensor gain", &status);
    // Qt ends a UTC time in ISO form with a Z, which DATE-OBS does not carry, so it is removed.
    // The conversion to UTC has to come first, or a local time would be labelled as UTC.
    QByteArray start = cards.start.toUTC().toString(Qt::ISODate).remove('Z').toLatin1();
    fits_update_key(file, TSTRING, "DATE-OBS", start.data(), "start of the exposure (UTC)", &status);
    if (!cards.filter.isEmpty()) {
        QByteArray filter = cards.filter.toUtf8();
        fits_update_key(file, TSTRING, "FILTER", filter.data(), "filter the frame was taken through", &status);
    }
}

// Writes only what is known: an empty object, an absent pointing and sizes of zero or below leave
// their cards out, so that a reader sees a missing value instead of a false zero. Errors
// accumulate in status as in write_cards.
void write_target_cards(fitsfile* file, const TargetCards& target, int& status) {
    if (!target.object.isEmpty()) {
        QByteArray object = target.object.toLatin1();
        fits_update_key(file, TSTRING, "OBJECT", object.data(), "target", &status);
    }
    if (target.pointing) {
        // The structured binding makes a copy, which gives cfitsio the non-const doubles it needs
        // although target is const.
        auto [ra, dec] = *target.pointing;
        fits_update_key(file, TDOUBLE, "RA", &ra, "[deg] where the mount points, J2000", &status);
        fits_update_key(file, TDOUBLE, "DEC", &dec, "[deg] where the mount points, J2000", &status);
    }
    if (target.pixel_size_um > 0) {
        double size = target.pixel_size_um;
        fits_update_key(file, TDOUBLE, "XPIXSZ", &size, "[um] pixel size", &status);
    }
    if (target.focal_length_mm > 0) {
        double length = target.focal_length_mm;
        fits_update_key(file, TDOUBLE, "FOCALLEN", &length, "[mm] focal length", &status);
    }
}

// Expects a single-channel 16-bit frame. Errors are gathered in status and thrown only after the
// file has been closed, so the caller can delete it.
void write_fits(const cv::Mat& frame, bool mosaic, double exposure_time, const QString& path,
                const std::optional<CaptureCards>& cards, const TargetCards& target) {
    // The error code is ignored because the file is usually absent; if a stale one cannot be
    // removed, creating the file fails below and reports it.
    std::error_code ignored;
    std::filesystem::remove(native_path(path), ignored);  // cfitsio refuses to replace a file
    int status = 0;
    fitsfile* file = nullptr;
    // The disk-file variant takes the name literally: no extended file-name syntax.
    fits_create_diskfile(&file, QFile::encodeName(path).constData(), &status);
    if (status == 0) {
        // FITS names the fastest-varying axis first, so columns come before rows; swapped, a frame
        // that is not square would be read with broken lines.
        long axes[2] = {frame.cols, frame.rows};
        fits_create_img(file, USHORT_IMG, 2, axes, &status);  // BITPIX 16, BZERO 32768
        fits_update_key(file, TDOUBLE, "EXPTIME", &exposure_time, "[s] exposure time", &status);
        if (mosaic) {
            char pattern[] = "RGGB";
            fits_update_key(file, TSTRING, "BAYERPAT", pattern, "colour filter array, top-left 2x2 cell", &status);
        }
        if (cards) write_cards(file, *cards, status);
        write_target_cards(file, target, status);
        // The samples go out starting with the top row, and the mosaic pattern is stated from the
        // top-left cell. A reader that assumes bottom-up order would flip the picture and could
        // shift the colour pattern.
        char row_order[] = "TOP-DOWN";
        fits_update_key(file, TSTRING, "ROWORDER", row_order, "first row of the data is the top", &status);
        // All samples are written from one pointer in a single call, so a frame with gaps between
        // its rows is first copied into one block.
        const cv::Mat samples = frame.isContinuous() ? frame : frame.clone();
        fits_write_img(file, TUSHORT, 1, static_cast<LONGLONG>(samples.total()),
                       const_cast<std::uint16_t*>(samples.ptr<std::uint16_t>()), &status);
        // Closing uses its own status so that it runs with a clean one and cannot hide an earlier
        // error. A failure that shows only on closing, when buffered data is flushed, is still
        // reported.
        int close_status = 0;
        fits_close_file(file, &close_status);
        if (status == 0) status = close_status;
    }
    if (status != 0)
        throw NightloomException(QStringLiteral("Cannot write FITS file %1").arg(path), fits_error_text(status));
}

// Camera JPEGs are gamma-encoded; a linear 16-to-8-bit cut would leave the sky a few levels.
cv::Mat gamma_encoded_8_bit(const cv::Mat& frame) {
    // Built once, on the first call, with an entry for each 16-bit value, so that samples index it
    // without a range check. A sample of 1000 becomes 255 * (1000 / 65535)^(1 / 2.2), about 38,
    // where dropping the low byte would give 3.
    static const std::vector<std::uint8_t> table = [] {
        std::vector<std::uint8_t> values(65536);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = cv::saturate_cast<std::uint8_t>(255.0 * std::pow(i / 65535.0, 1.0 / 2.2));
        return values;
    }();
    cv::Mat encoded(frame.size(), CV_8UC(frame.channels()));
    // Input and output are walked as flat arrays, channels included, which needs the source in one
    // block; the newly allocated output already is.
    const cv::Mat source = frame.isContinuous() ? frame : frame.clone();
    const auto* in = source.ptr<std::uint16_t>();
    auto* out = encoded.ptr<std::uint8_t>();
    for (std::size_t i = 0, count = source.total() * source.channels(); i < count; ++i) out[i] = table[in[i]];
    return encoded;
}

// Takes R, G, B samples and swaps them, since OpenCV's encoders expect B, G, R. JPEG goes through
// the gamma table to 8 bits, while PNG and TIFF keep the 16-bit values. The text from extension_of
// also selects the encoder, so changing an extension there can change the codec here.
void write_standard(const cv::Mat& frame, FrameFormat format, const QString& path) {
    cv::Mat bgr;
    cv::cvtColor(format == FrameFormat::Jpg ? gamma_encoded_8_bit(frame) : frame, bgr, cv::COLOR_RGB2BGR);
    std::vector<std::uint8_t> encoded;
    // The encoder can fail by returning false or by throwing; both end as the same exception type.
    try {
        if (!cv::imencode(extension_of(format).toStdString(), bgr, encoded))
            throw NightloomException(QStringLiteral("Cannot encode %1").arg(path),
                                     QStringLiteral("the encoder refused the frame"));
    } catch (const cv::Exception& error) {
        throw NightloomException(QStringLiteral("Cannot encode %1").arg(path), QString::fromStdString(error.msg));
    }
    // A short write and a failed flush both count as errors, because buffered bytes may meet a
    // full disk only at the flush. The file closes when this function returns or throws, before
    // write_frame renames or removes it.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<qint64>(encoded.size())) !=
            static_cast<qint64>(encoded.size()) ||
        !file.flush())
        throw NightloomException(QStringLiteral("Cannot write %1").arg(path), file.errorString());
}

}  // namespace

// The match is exact and case-sensitive: "FITS" or an unknown name gives no value.
std::optional<FrameFormat> frame_format_named(const QString& name) {
    static const std::array<std::pair<const char*, FrameFormat>, 5> names{{{"fits", FrameFormat::Fits},
                                                                           {"fits-rggb", FrameFormat::FitsRggb},
                                                                           {"png", FrameFormat::Png},
                                                                           {"tiff", FrameFormat::Tiff},
                                                                           {"jpg", FrameFormat::Jpg}}};
    for (const auto& [text, format] : names)
        if (name == QLatin1String(text)) return format;
    return std::nullopt;
}

// A format added to the enum falls into the default and is treated as colour unless it gets its
// own case.
FrameLayout layout_of(FrameFormat format) {
    switch (format) {
        case FrameFormat::Fits: return FrameLayout::Grey;
        case FrameFormat::FitsRggb: return FrameLayout::BayerRggb;
        default: return FrameLayout::Rgb;
    }
}

QString extension_of(FrameFormat format) {
    switch (format) {
        case FrameFormat::Fits:
        case FrameFormat::FitsRggb: return QStringLiteral(".fits");
        case FrameFormat::Png: return QStringLiteral(".png");
        case FrameFormat::Tiff: return QStringLiteral(".tiff");
        case FrameFormat::Jpg: return QStringLiteral(".jpg");
    }
    return {};
}

// For a path ending in night/a.fits the data goes to night/tmp_a.fits first. Staying in the same
// folder keeps the rename within one file system, where it needs no copying.
void write_frame(const cv::Mat& frame, FrameFormat format, double exposure_time, const QString& path,
                 const std::optional<CaptureCards>& cards, const TargetCards& target) {
    const QFileInfo final_file(path);
    const QString temporary = final_file.dir().filePath(QStringLiteral("tmp_") + final_file.fileName());
    try {
        if (format == FrameFormat::Fits || format == FrameFormat::FitsRggb)
            write_fits(frame, format == FrameFormat::FitsRggb, exposure_time, temporary, cards, target);
        else
            write_standard(frame, format, temporary);
        // An existing file of the final name is replaced.
        std::error_code error;
        std::filesystem::rename(native_path(temporary), native_path(path), error);
        if (error)
            throw NightloomException(QStringLiteral("Cannot rename %1 to %2").arg(temporary, path),
                                     QString::fromStdString(error.message()));
    } catch (...) {
        // The removal's own error is dropped so that the original exception is the one rethrown.
        std::error_code ignored;
        std::filesystem::remove(native_path(temporary), ignored);
        throw;
    }
}

}  // namespace nightloom::simulator
