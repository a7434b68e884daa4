/*
 * Turns a path the user picks, either a folder or a single FITS file, into a session that can be
 * continued, or into a short summary of one. A folder is handed on to the session store; a file is
 * read here as a linear stack. Loader and summary both pass a file through the same header checks,
 * so they refuse the same headers, but only the loader reads pixels and can still fail on them.
 * Failures travel as SessionStoreError, which the loader lets through and the summary turns into a
 * message.
 */
#include "stack_to_continue.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "output/fits_wcs_cards.h"

#include <fitsio.h>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <memory>

namespace nightloom {

namespace {

constexpr const char* LOGGER_NAME = "nightloom.session";

// What a linear FITS header tells of the stack in it.
struct LinearStackHeader {
    int frames = 0;
    std::optional<double> exposure;
    QDateTime first_frame_start;
    QDateTime last_frame_end;
    std::vector<int> shape;  // rows by columns, or 3 planes of them
};

// Closes the file on every way out, including the throws between opening and returning it. The
// close status is dropped.
struct FitsCloser {
    void operator()(fitsfile* file) const {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsFile = std::unique_ptr<fitsfile, FitsCloser>;

QString fits_reason(int status) {
    char reason[FLEN_STATUS] = {};
    fits_get_errstatus(status, reason);
    return QString::fromLatin1(reason);
}

// Nothing when the card can't be read. The status is local, because CFITSIO calls do nothing once
// handed a failed status, and a missing card must not block later reads.
std::optional<QString> text_card(fitsfile* file, const char* key) {
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_key(file, TSTRING, key, value, nullptr, &status) != 0) return std::nullopt;
    return QString::fromUtf8(value).trimmed();
}

// The datatype must match T (TLONG with long, TDOUBLE with double): CFITSIO writes through an
// untyped pointer.
template <typename T>
std::optional<T> number_card(fitsfile* file, const char* key, int datatype) {
    T value{};
    int status = 0;
    if (fits_read_key(file, datatype, key, &value, nullptr, &status) != 0) return std::nullopt;
    return value;
}

QDateTime time_card(fitsfile* file, const char* key) {
    QDateTime time = QDateTime::fromString(text_card(file, key).value_or(QString()), Qt::ISODateWithMs);
    // Relabels the time as UTC without shifting it: a card reading 22:00 stays 22:00. A missing
    // card leaves the time invalid.
    time.setTimeSpec(Qt::UTC);
    return time;
}

FitsFile open_linear_stack(const QString& path, LinearStackHeader& header) {
    fitsfile* raw = nullptr;
    int status = 0;
    // The diskfile variant takes the name literally, so brackets in it are not parsed as CFITSIO's
    // extended file name syntax.
    fits_open_diskfile(&raw, QFile::encodeName(path).constData(), READONLY, &status);
    if (status) throw SessionStoreError(QStringLiteral("%1 cannot be read: %2").arg(path, fits_reason(status)));
    FitsFile file(raw);
    // Only Nightloom's own linear stack says where its frames lie and how many it holds.
    if (!text_card(raw, "CREATOR").value_or(QString()).startsWith(QStringLiteral("Nightloom")))
        throw SessionStoreError(QStringLiteral("%1 was not written by Nightloom").arg(path));
    const auto frames = number_card<long>(raw, "NCOMBINE", TLONG);
    if (!frames || *frames < 1 || *frames > std::numeric_limits<int>::max())
        throw SessionStoreError(QStringLiteral("%1 does not tell how many frames it holds (NCOMBINE)").arg(path));
    // A missing card also compares unequal, so it is refused too.
    if (text_card(raw, "ROWORDER") != QStringLiteral("TOP-DOWN"))
        throw SessionStoreError(QStringLiteral("%1 is not a linear stack of this version of Nightloom").arg(path));
    int bitpix = 0;
    int dims = 0;
    long axes[3] = {};
    fits_get_img_param(raw, 3, &bitpix, &dims, axes, &status);
    if (status || bitpix != FLOAT_IMG || (dims != 2 && !(dims == 3 && axes[2] == 3)))
        throw SessionStoreError(
            QStringLiteral("%1 holds no linear stack of one or three planes of 32-bit values").arg(path));
    // Comparing the file's size with where the data should end finds a cut file without reading
    // pixels, so the summary notices it as well.
    LONGLONG header_start = 0, data_start = 0, data_end = 0;
    fits_get_hduaddrll(raw, &header_start, &data_start, &data_end, &status);
    if (status || QFileInfo(path).size() < data_end)
        throw SessionStoreError(QStringLiteral("%1 is cut short").arg(path));
    header.frames = static_cast<int>(*frames);
    header.exposure = number_card<double>(raw, "EXPTIME", TDOUBLE);
    header.first_frame_start = time_card(raw, "DATE-BEG");
    header.last_frame_end = time_card(raw, "DATE-END");
    header.shape.clear();
    // FITS lists the fastest axis first, the matrix shape the slowest: axes 6000, 4000, 3 become 3
    // planes of 4000 rows by 6000 columns.
    for (int axis = dims - 1; axis >= 0; --axis) header.shape.push_back(static_cast<int>(axes[axis]));
    return file;
}

SessionSummary summary_of(const LinearStackHeader& header, const QString& path) {
    return {QFileInfo(path).completeBaseName(), header.frames, header.exposure.value_or(0.0),
            QFileInfo(path).lastModified().toUTC()};
}

// Choices, frame reports and target folder keep their defaults, as nothing here fills them from
// the file.
SavedSession read_linear_stack(const QString& path) {
    NL_TRACE(path);
    LinearStackHeader header;
    const FitsFile file = open_linear_stack(path, header);
    SavedSession session;
    SavedStack& stack = session.stack;
    stack.pixels = arrays::make(header.shape, CV_32F);
    int status = 0;
    // Pixel numbers start at 1. The null value pointer turns off CFITSIO's check for undefined
    // pixels, so NaNs arrive unchanged for the comparison below.
    fits_read_img(file.get(), TFLOAT, 1, static_cast<LONGLONG>(stack.pixels.total()), nullptr, stack.pixels.data,
                  nullptr, &status);
    if (status)
        throw SessionStoreError(QStringLiteral("%1 is cut short or damaged: %2").arg(path, fits_reason(status)));
    // The file keeps no coverage: every pixel with data holds all the frames, as far as can be told.
    const int rows = header.shape[header.shape.size() - 2];
    const int columns = header.shape.back();
    // Counts are 16-bit: 70000 frames are stored as 65535 per pixel, while stack.size keeps 70000.
    const auto all_frames = static_cast<std::uint16_t>(std::min(header.frames, 65535));
    stack.counts = cv::Mat(rows, columns, CV_16U, cv::Scalar(all_frames));
    // The planes share one count per pixel, so a NaN in any plane sets it to 0.
    for (int plane = 0; plane < (header.shape.size() == 3 ? 3 : 1); ++plane) {
        const cv::Mat values = header.shape.size() == 3 ? arrays::plane(stack.pixels, plane) : stack.pixels;
        cv::Mat no_data;
        cv::compare(values, values, no_data, cv::CMP_NE);  // NaN marks the pixels without data
        stack.counts.setTo(0, no_data);
    }
    stack.size = header.frames;
    stack.record.frame_count = header.frames;
    stack.record.total_exposure = header.exposure.value_or(0.0);
    stack.record.exposure_known = header.exposure.has_value();
    stack.record.first_frame_start = header.first_frame_start;
    stack.record.last_frame_end = header.last_frame_end;
    session.saved_at = QFileInfo(path).lastModified().toUTC();
    session.field = read_wcs_cards(file.get(), columns, rows);
    return session;
}

}  // namespace

SavedSession load_stack_to_continue(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) throw SessionStoreError(QStringLiteral("%1 does not exist").arg(path));
    if (!info.isDir()) return read_linear_stack(path);
    // A folder may be the session folder itself or the work folder around it.
    return is_session_folder(path) ? load_session_folder(path) : load_session(path);
}

// Writes to problem only on failure, and problem may be null. Exceptions other than
// SessionStoreError pass through.
std::optional<SessionSummary> summary_of_stack_to_continue(const QString& path, QString* problem) {
    try {
        const QFileInfo info(path);
        if (!info.exists()) throw SessionStoreError(QStringLiteral("%1 does not exist").arg(path));
        if (info.isDir()) {
            const QString folder = is_session_folder(path) ? path : session_folder(path);
            if (auto summary = session_folder_summary(folder)) return summary;
            throw SessionStoreError(QStringLiteral("%1 holds no saved session").arg(path));
        }
        LinearStackHeader header;
        // The returned handle is dropped at once, which closes the file; only the header is kept.
        open_linear_stack(path, header);
        return summary_of(header, path);
    } catch (const SessionStoreError& error) {
        if (problem) *problem = QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

}  // namespace nightloom
