/*
 * Reads the header of a FITS image into a FrameFacts record without touching its pixels.
 * read_frame_facts opens the file, finds the unit with the image, checks its axes and then gathers
 * the cards through small helpers. Trouble with the file or its axes throws, while a card that
 * cannot be read leaves its field empty or at a default.
 */
#include "frame_facts.h"

#include <QFile>
#include <QFileInfo>

#include <fitsio.h>

#include <array>
#include <memory>

namespace nightloom {

namespace {

// Lets unique_ptr close the file on each way out, the throws included; a closing error is dropped,
// as nothing was written.
struct FitsCloser {
    void operator()(fitsfile* file) const {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

QString fits_reason(int status) {
    std::array<char, FLEN_STATUS> text{};
    fits_get_errstatus(status, text.data());
    return QString::fromLatin1(text.data());
}

// The status is local, so a missing card does not make the next cfitsio call fail, as a status
// carried over would.
std::optional<QString> text_card(fitsfile* file, const char* name) {
    std::array<char, FLEN_VALUE> value{};
    int status = 0;
    if (fits_read_key(file, TSTRING, name, value.data(), nullptr, &status) != 0) return std::nullopt;
    return QString::fromLatin1(value.data()).trimmed();
}

std::optional<double> number_card(fitsfile* file, const char* name) {
    double value = 0;
    int status = 0;
    if (fits_read_key(file, TDOUBLE, name, &value, nullptr, &status) != 0) return std::nullopt;
    return value;
}

// Tries the names in the order given, and the first card that reads as a number wins: EXPTIME
// comes before EXPOSURE.
template <typename... Names>
std::optional<double> first_number(fitsfile* file, Names... names) {
    for (const char* name : {names...})
        if (auto value = number_card(file, name)) return value;
    return std::nullopt;
}

// Read as a double so that a card written 2.0 is taken too; a fraction is cut off, 1.9 giving 1.
std::optional<int> whole_card(fitsfile* file, const char* name) {
    const auto value = number_card(file, name);
    return value ? std::optional(static_cast<int>(*value)) : std::nullopt;
}

}  // namespace

QString FrameFacts::size_text() const { return QStringLiteral("%1x%2").arg(width).arg(height); }

bool is_fits_path(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("fits") || suffix == QLatin1String("fit") || suffix == QLatin1String("fts");
}

FrameFacts read_frame_facts(const QString& path) {
    const auto fail = [&path](const QString& why) {
        return CalibrationError(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why));
    };
    fitsfile* opened = nullptr;
    int status = 0;
    if (fits_open_diskfile(&opened, QFile::encodeName(path).constData(), READONLY, &status) != 0)
        throw fail(fits_reason(status));
    // Owned only from here on, after opening has succeeded, so the deleter gets an open file.
    const FitsHandle file(opened);

    int dimensions = 0;
    fits_get_img_dim(file.get(), &dimensions, &status);
    // Tile-compressed images live in the first extension, behind an empty primary header.
    if (status == 0 && dimensions == 0) {
        int hdu_type = 0;
        // The axes are asked for again, since the count of 0 belongs to the primary header.
        if (fits_movabs_hdu(file.get(), 2, &hdu_type, &status) == 0) fits_get_img_dim(file.get(), &dimensions, &status);
    }
    // At most three sizes are filled in, while dimensions still gets the true number of axes. An
    // image of four axes is therefore noticed and turned down below.
    std::array<long, 3> sizes{1, 1, 1};
    int bitpix = 0;
    if (status == 0) fits_get_img_param(file.get(), 3, &bitpix, &dimensions, sizes.data(), &status);
    if (status != 0) throw fail(fits_reason(status));
    if (dimensions < 2 || dimensions > 3) throw fail(QStringLiteral("holds no image of 2 or 3 axes"));

    FrameFacts facts;
    facts.path = path;
    facts.width = static_cast<int>(sizes[0]);
    facts.height = static_cast<int>(sizes[1]);
    facts.planes = dimensions == 3 ? static_cast<int>(sizes[2]) : 1;
    // Upper case lets patterns be compared as plain strings; no card gives an empty string, which
    // equals another frame's empty one.
    facts.bayer_pattern = text_card(file.get(), "BAYERPAT").value_or(QString()).toUpper();
    facts.x_binning = whole_card(file.get(), "XBINNING").value_or(1);
    facts.y_binning = whole_card(file.get(), "YBINNING").value_or(1);
    facts.gain = number_card(file.get(), "GAIN");
    facts.offset = number_card(file.get(), "OFFSET");
    facts.exposure = first_number(file.get(), "EXPTIME", "EXPOSURE");
    facts.temperature = first_number(file.get(), "CCD-TEMP", "CCD_TEMP");
    facts.filter = text_card(file.get(), "FILTER").value_or(QString());
    facts.instrument = text_card(file.get(), "INSTRUME").value_or(QString());
    facts.image_type = text_card(file.get(), "IMAGETYP").value_or(QString());
    if (const auto date = text_card(file.get(), "DATE-OBS")) {
        QDateTime observed = QDateTime::fromString(*date, Qt::ISODateWithMs);
        // Sets the zone without moving the clock: a card without a zone parses as local time, and
        // 22:10:05 must stay 22:10:05 in UTC.
        observed.setTimeSpec(Qt::UTC);
        if (observed.isValid()) facts.observed = observed;
    }
    facts.row_order = text_card(file.get(), "ROWORDER").value_or(QString());
    facts.bayer_x_offset = whole_card(file.get(), "XBAYROFF");
    facts.bayer_y_offset = whole_card(file.get(), "YBAYROFF");
    facts.combined = whole_card(file.get(), "NCOMBINE");
    facts.hot_pixels = whole_card(file.get(), "HOTPIX");
    return facts;
}

}  // namespace nightloom
