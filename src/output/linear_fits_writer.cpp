/*
 * Writes a 32-bit float stack as a FITS file with its descriptive header cards. write_linear_fits
 * checks the layout, clears the temporary path, lets write_fits create the image, cards and
 * samples there, and renames the result onto the destination. One cfitsio status runs through the
 * calls, so the first failure skips the remaining writes and supplies the reason.
 */
#include "linear_fits_writer.h"

#include "core/trace.h"
#include "output/fits_wcs_cards.h"
#include "model/array_utils.h"
#include "model/program_names.h"

#include <fitsio.h>

#include <QFile>

#include <filesystem>

namespace nightloom {

namespace {

constexpr const char* LOGGER_NAME = "nightloom.streams.output";

// The text carries no zone, so the time is turned into UTC first: 21:05:03.250 at two hours ahead
// of UTC gives 19:05:03.250.
QByteArray iso_time(const QDateTime& time) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")).toLatin1();
}

// Updating replaces a card of the same key instead of adding a second one.
void write_text_card(fitsfile* file, const char* key, const QByteArray& value, const char* comment, int& status) {
    fits_update_key_str(file, key, value.constData(), comment, &status);
}

void write_cards(fitsfile* file, const Image& stack, int& status) {
    write_text_card(file, "ROWORDER", "TOP-DOWN", "first row written is the top of the picture", status);
    write_text_card(file, "BUNIT", "ADU", "mean of the frames' own values, not rescaled", status);
    write_text_card(file, "CREATOR", ("Nightloom " + VERSION).toUtf8(), "program and version", status);
    if (stack.sky_wcs) write_wcs_cards(file, *stack.sky_wcs, status);
    if (stack.filter)
        write_text_card(file, "FILTER", stack.filter->toUtf8(), "filter the frames were taken through", status);
    // The cards above need no stack record; those below are all drawn from it.
    if (!stack.stack_record) return;
    const StackRecord& record = *stack.stack_record;
    int frames = record.frame_count;
    fits_update_key_lng(file, "NCOMBINE", frames, "number of frames stacked", &status);
    // No exposure at all is unknown, not zero seconds.
    double exposure = record.total_exposure;
    // The -6 asks cfitsio for six significant digits, not six decimals: 1234.5678 is written as
    // 1234.57.
    if (record.exposure_known)
        fits_update_key_dbl(file, "EXPTIME", exposure, -6, "[s] total exposure of the frames stacked", &status);
    write_text_card(file, "DATE-OBS", iso_time(record.first_frame_start), "[UTC] start of the first frame", status);
    write_text_card(file, "DATE-BEG", iso_time(record.first_frame_start), "[UTC] start of the first frame", status);
    write_text_card(file, "DATE-END", iso_time(record.last_frame_end), "[UTC] end of the last frame", status);
    for (const QString& calibration : record.calibration) {
        const QByteArray text = (QStringLiteral("Calibrated by ") + calibration).toUtf8();
        fits_write_history(file, text.constData(), &status);
    }
}

// Writes the file at path, which must not exist; gives cfitsio's status.
int write_fits(const Image& stack, const QString& path) {
    // cfitsio reads the samples as one unbroken block, so a matrix with gaps between rows is
    // copied first.
    const cv::Mat data = stack.data.isContinuous() ? stack.data : stack.data.clone();
    // A colour stack of shape 3 x 1000 x 1500 gives the axes 1500, 1000, 3; a grey one of 1000 x
    // 1500 gives 1500, 1000.
    const std::vector<int> shape = arrays::shape(data);
    // FITS lists axes fastest first: columns, rows, then planes.
    std::vector<long> axes(shape.rbegin(), shape.rend());
    int status = 0;
    fitsfile* file = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // The diskfile variant takes the name literally; the plain create call would give brackets and
    // a leading exclamation mark a meaning of their own.
    fits_create_diskfile(&file, name.constData(), &status);
    if (status) return status;
    // Each cfitsio call does nothing once status is set, so the first failure is the one kept.
    fits_create_img(file, FLOAT_IMG, static_cast<int>(axes.size()), axes.data(), &status);
    write_cards(file, stack, status);
    // total() counts matrix elements, which equals the number of samples only because
    // is_standard_layout let through single-channel data alone.
    fits_write_img(file, TFLOAT, 1, static_cast<LONGLONG>(data.total()), const_cast<float*>(data.ptr<float>()),
                   &status);
    // Closing flushes the data: its failure is the write's failure.
    int close_status = 0;
    fits_close_file(file, &close_status);
    return status ? status : close_status;
}

// CV_32F means one channel per element, so a colour stack has to hold its colours as separate
// planes, not interleaved.
bool is_standard_layout(const Image& stack) {
    return stack.data.type() == CV_32F && (!stack.is_color() || stack.colour_axis == ColourAxis::first);
}

}  // namespace

WriteOutcome write_linear_fits(const Image& stack, const QString& destination) {
    NL_TRACE(arrays::shape_text(stack.data), destination);
    if (!is_standard_layout(stack))
        return {false, QStringLiteral("not a linear stack: %1 %2")
                           .arg(arrays::shape_text(stack.data), arrays::dtype_name(stack.data))};
    const QString temporary = temporary_path_for(destination);
    std::error_code ignored;
    const std::filesystem::path temporary_file(QFile::encodeName(temporary).toStdString());
    // A temporary file left by an interrupted save would make cfitsio refuse to create it.
    std::filesystem::remove(temporary_file, ignored);
    // write_fits closes the file before it returns, so the partial file can be removed here and a
    // complete one renamed below.
    if (const int status = write_fits(stack, temporary)) {
        std::filesystem::remove(temporary_file, ignored);
        char reason[FLEN_STATUS] = {};
        fits_get_errstatus(status, reason);
        return {false, QString::fromLatin1(reason)};
    }
    return move_into_place(temporary, destination);
}

}  // namespace nightloom
