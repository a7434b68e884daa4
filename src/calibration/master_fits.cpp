/*
 * Writes a finished master and its header cards to a FITS file. The image is created under a
 * temporary name, then come the cards, the pixels and the closing, and only a file that passed all
 * of them is renamed to its target. cfitsio does nothing when handed a status that already tells
 * of an error, so one status runs through the steps and the first failure is the one reported.
 */
#include "master_fits.h"

#include "model/program_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fitsio.h>

#include <array>
#include <cstdio>

namespace nightloom {

namespace {

QString fits_reason(int status) {
    std::array<char, FLEN_STATUS> text{};
    fits_get_errstatus(status, text.data());
    return QString::fromLatin1(text.data());
}

// Turned to UTC first, then stripped of the Z, since FITS dates carry no zone letter.
QByteArray fits_date(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs).remove('Z').toLatin1(); }

// Puts cards into the header under one shared status: after a failure the later calls change
// nothing, so it is enough to check once at the end. Empty strings and unset figures write no
// card, which a reader then sees as not told.
class CardWriter {
public:
    explicit CardWriter(fitsfile* file) : _file(file) {}
    int& status() { return _status; }
    void text(const char* name, const QString& value, const char* comment) {
        if (value.isEmpty()) return;
        // A copy of its own, because cfitsio takes the value through a pointer that is not const.
        QByteArray bytes = value.toLatin1();
        fits_update_key(_file, TSTRING, name, bytes.data(), comment, &_status);
    }
    void number(const char* name, const std::optional<double>& value, const char* comment) {
        if (!value) return;
        double copy = *value;
        fits_update_key(_file, TDOUBLE, name, &copy, comment, &_status);
    }
    void whole(const char* name, const std::optional<int>& value, const char* comment) {
        if (!value) return;
        int copy = *value;
        fits_update_key(_file, TINT, name, &copy, comment, &_status);
    }

private:
    fitsfile* _file;
    int _status = 0;
};

}  // namespace

void write_master_fits(const cv::Mat& pixels, const FrameFacts& facts, const std::optional<QDateTime>& last_end,
                       const QString& path) {
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        throw CalibrationError(QStringLiteral("%1: the folder %2 does not exist").arg(path, target.absolutePath()));
    // In the target's own folder, so that the rename stays within one file system. For dark.fits
    // it is tmpdark.fits.part, which a library scan passes over.
    const QString temporary = target.absolutePath() + QStringLiteral("/tmp") + target.fileName() + QStringLiteral(".part");
    // A leftover from a broken run must go, as cfitsio refuses to create a file that exists.
    QFile::remove(temporary);
    fitsfile* file = nullptr;
    int status = 0;
    const auto fail = [&](int reason) {
        QFile::remove(temporary);
        return CalibrationError(QStringLiteral("%1: %2").arg(path, fits_reason(reason)));
    };
    if (fits_create_diskfile(&file, QFile::encodeName(temporary).constData(), &status) != 0) throw fail(status);
    std::array<long, 3> axes{facts.width, facts.height, facts.planes};
    // A single plane makes a plain two-axis image, and the third size is then not looked at.
    fits_create_img(file, FLOAT_IMG, facts.planes > 1 ? 3 : 2, axes.data(), &status);
    CardWriter cards(file);
    // Hands on the result of creating the image, so that no cards are tried after a failure there.
    cards.status() = status;
    cards.text("IMAGETYP", facts.image_type, "what this file is");
    cards.whole("NCOMBINE", facts.combined, "frames combined");
    cards.number("EXPTIME", facts.exposure, "[s] exposure of each frame");
    cards.number("GAIN", facts.gain, "sensor gain");
    cards.number("OFFSET", facts.offset, "sensor offset");
    cards.number("CCD-TEMP", facts.temperature, "[C] mean sensor temperature of the frames");
    cards.whole("XBINNING", facts.x_binning, "binning along rows");
    cards.whole("YBINNING", facts.y_binning, "binning along columns");
    cards.text("BAYERPAT", facts.bayer_pattern, "colour filter pattern");
    cards.whole("XBAYROFF", facts.bayer_x_offset, "pattern's column offset");
    cards.whole("YBAYROFF", facts.bayer_y_offset, "pattern's row offset");
    cards.text("ROWORDER", facts.row_order, "order of the rows, as the frames'");
    cards.text("FILTER", facts.filter, "filter");
    cards.text("INSTRUME", facts.instrument, "camera");
    if (facts.observed) {
        cards.text("DATE-OBS", QString::fromLatin1(fits_date(*facts.observed)), "start of the first frame (UTC)");
        cards.text("DATE-BEG", QString::fromLatin1(fits_date(*facts.observed)), "start of the first frame (UTC)");
    }
    if (last_end) cards.text("DATE-END", QString::fromLatin1(fits_date(*last_end)), "end of the last frame (UTC)");
    cards.whole("HOTPIX", facts.hot_pixels, "hot pixels found");
    cards.text("CREATOR", QStringLiteral("Nightloom ") + VERSION, "program that made it");
    status = cards.status();
    if (status == 0) {
        const std::array<long, 3> first{1, 1, 1};
        // Written as one run from pixel (1,1,1), so the matrix must be continuous in memory and
        // hold width * height * planes values.
        fits_write_pix(file, TFLOAT, const_cast<long*>(first.data()), static_cast<LONGLONG>(pixels.total()),
                       const_cast<float*>(pixels.ptr<float>()), &status);
    }
    // Closed under a status of its own, whatever happened before. Buffered data is flushed here,
    // so a full disk may show up only now.
    int closing = 0;
    fits_close_file(file, &closing);
    // An earlier failure is reported before one from closing, being nearer the cause.
    if (status != 0 || closing != 0) throw fail(status != 0 ? status : closing);
    // On POSIX systems this replaces an existing master in one step, so a reader finds either the
    // old file or the whole new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw CalibrationError(QStringLiteral("%1: cannot be written in place").arg(path));
    }
}

}  // namespace nightloom
