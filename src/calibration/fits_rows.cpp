/*
 * Opens one FITS image through cfitsio and serves strips of it to a caller's buffer. The
 * constructor settles on the header unit that holds the image, and read then works on that unit. A
 * nonzero status turns into a CalibrationError made from the file's name and cfitsio's text.
 */
#include "fits_rows.h"

#include "calibration/frame_facts.h"

#include <QFile>
#include <QFileInfo>

#include <fitsio.h>

#include <array>
#include <limits>

namespace nightloom {

struct FitsRows::Handle {
    fitsfile* file = nullptr;
    ~Handle() {
        int status = 0;
        if (file) fits_close_file(file, &status);
    }
};

namespace {
CalibrationError failure(const QString& path, int status) {
    std::array<char, FLEN_STATUS> text{};
    fits_get_errstatus(status, text.data());
    return CalibrationError(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), QString::fromLatin1(text.data())));
}
}  // namespace

FitsRows::FitsRows(const QString& path) : _handle(std::make_unique<Handle>()), _path(path) {
    int status = 0;
    if (fits_open_diskfile(&_handle->file, QFile::encodeName(path).constData(), READONLY, &status) != 0)
        throw failure(path, status);
    int dimensions = 0;
    fits_get_img_dim(_handle->file, &dimensions, &status);
    if (status == 0 && dimensions == 0) {
        int hdu_type = 0;
        fits_movabs_hdu(_handle->file, 2, &hdu_type, &status);
    }
    // When this throws, the already built _handle is still destroyed, which closes the file.
    if (status != 0) throw failure(path, status);
}

// Defaulted here because unique_ptr needs the complete Handle to delete it.
FitsRows::~FitsRows() = default;

// Elements count from 1: with width 100, row 3 starts at element 301. Undefined pixels arrive as
// NaN.
void FitsRows::read(std::int64_t first_row, std::int64_t rows, std::int64_t width, float* out) {
    float blank = std::numeric_limits<float>::quiet_NaN();
    int any_blank = 0;
    int status = 0;
    // The image's elements follow one another across rows and planes: one read covers the strip.
    const LONGLONG first_element = first_row * width + 1;
    if (fits_read_img(_handle->file, TFLOAT, first_element, rows * width, &blank, out, &any_blank, &status) != 0)
        throw failure(_path, status);
}

}  // namespace nightloom
