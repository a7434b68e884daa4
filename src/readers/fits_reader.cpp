// FITS frames through cfitsio. Paths are opened as plain disk files, so brackets or other
// characters of cfitsio's extended file-name syntax in a frame's name mean nothing.

#include "readers.h"

#include "disk_image_reader.h"
#include "fits_compression_check.h"
#include "fits_header_walk.h"
#include "fits_orientation.h"
#include "fits_plain_pixels.h"
#include "sexagesimal.h"

#include "core/text_forms.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/filter_stacks.h"

#include <fitsio.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <tuple>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;
constexpr long double FITS_BLOCK = 2880;

struct FitsCloser {
    void operator()(fitsfile* file) const {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsFile = std::unique_ptr<fitsfile, FitsCloser>;

QString status_text(int status) {
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    return QString::fromLatin1(text);
}

void check(int status) {
    if (status != 0) throw ReadError(status_text(status));
}

// How cfitsio hands out the pixels of an image of that equivalent type (BZERO and BSCALE
// applied): the cfitsio data type and the array depth. cv::Mat has no unsigned 32-bit nor
// 64-bit integers: those come as float64.
struct PixelType {
    int fits_type;
    int depth;
};

PixelType pixel_type_for(int equivalent_bitpix) {
    switch (equivalent_bitpix) {
        case BYTE_IMG: return {TBYTE, CV_8U};
        case SBYTE_IMG: return {TSBYTE, CV_8S};
        case SHORT_IMG: return {TSHORT, CV_16S};
        case USHORT_IMG: return {TUSHORT, CV_16U};
        case LONG_IMG: return {TINT, CV_32S};
        case FLOAT_IMG: return {TFLOAT, CV_32F};
        case ULONG_IMG:
        case LONGLONG_IMG:
        case ULONGLONG_IMG:
        case DOUBLE_IMG: return {TDOUBLE, CV_64F};
        default: throw ReadError(QStringLiteral("unsupported BITPIX %1").arg(equivalent_bitpix));
    }
}

int image_dimensions(fitsfile* file) {
    int status = 0;
    int naxis = 0;
    fits_get_img_dim(file, &naxis, &status);
    check(status);
    return naxis;
}

// True when the file starts as a FITS file whose primary header has no END card yet.
bool primary_header_unfinished(const QString& path) {
    static const QByteArray simple("SIMPLE  =");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    if (!simple.startsWith(file.peek(simple.size()))) return false;
    for (QByteArray card = file.read(80); card.size() == 80; card = file.read(80))
        if (card.startsWith("END     ")) return false;
    return true;
}

bool extensions_announced(fitsfile* file) {
    int extend = 0;
    int status = 0;
    fits_read_key(file, TLOGICAL, "EXTEND", &extend, nullptr, &status);
    return status == 0 && extend != 0;
}

// Moves to the first HDU holding an image: the primary one, else the first image extension
// (tile-compressed images always sit in an extension). Gives its number. The units are
// those of the walk, so that no compressed unit is entered before its keywords are checked.
int move_to_image(fitsfile* file, const HeaderWalk& walk, std::int64_t file_size) {
    if (image_dimensions(file) > 0) return 1;
    const bool extended = extensions_announced(file);
    for (int number = 2; number <= static_cast<int>(walk.units.size()); ++number) {
        const HeaderUnit& unit = walk.units[number - 1];
        const bool compressed = unit.is_compressed_image();
        if (compressed) check_compression_keywords(unit, file_size);
        int type = 0;
        int status = 0;
        fits_movabs_hdu(file, number, &type, &status);
        check(status);
        if (type != IMAGE_HDU || image_dimensions(file) == 0) continue;
        if (compressed) check_compressed_tiles(file, unit);
        return number;
    }
    // Writers put the empty primary unit first and the image extension behind it.
    if (walk.stops_short || (walk.units.size() == 1 && extended))
        throw IncompleteFileError(QStringLiteral("truncated file: no image data before the end of the file"));
    throw ReadError(QStringLiteral("no image data in file"));
}

std::optional<QString> text_keyword(fitsfile* file, const char* name) {
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_key(file, TSTRING, name, value, nullptr, &status) != 0) return std::nullopt;
    return QString::fromLatin1(value).trimmed();
}

std::optional<QString> upper_case(const std::optional<QString>& text) {
    return text ? std::optional(text->toUpper()) : std::nullopt;
}

std::optional<double> number_keyword(fitsfile* file, const char* name) {
    double value = 0;
    int status = 0;
    if (fits_read_key(file, TDOUBLE, name, &value, nullptr, &status) != 0) return std::nullopt;
    return value;
}

std::optional<int> integer_keyword(fitsfile* file, const char* name) {
    int value = 0;
    int status = 0;
    if (fits_read_key(file, TINT, name, &value, nullptr, &status) != 0) return std::nullopt;
    return value;
}

// A number is degrees; a text is sexagesimal ("05 35 17.3", "-05:23:28") in units of
// text_unit degrees, as capture programs write OBJCTRA in hours.
std::optional<double> pointing_keyword(fitsfile* file, const char* name, double text_unit) {
    char value[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_keyword(file, name, value, nullptr, &status) != 0 || value[0] == '\0') return std::nullopt;
    if (value[0] != '\'') return number_keyword(file, name);
    const auto text = text_keyword(file, name);
    const auto parsed = text ? sexagesimal_value(*text) : std::nullopt;
    return parsed ? std::optional(*parsed * text_unit) : std::nullopt;
}

// The celestial part of a WCS as solvers and capture programs write it: the tangent point and
// the pixel scale, in the CD matrix or in CDELT.
struct HeaderWcs {
    double crval1 = 0, crval2 = 0;
    double crpix1 = 0, crpix2 = 0;        // FITS pixels, from 1
    double cd11 = 0, cd12 = 0, cd21 = 0, cd22 = 0;  // degrees per pixel
};

std::optional<HeaderWcs> header_wcs(fitsfile* file) {
    const std::optional<QString> axis = text_keyword(file, "CTYPE1");
    if (!axis || !axis->startsWith(QLatin1String("RA--"))) return std::nullopt;
    const auto crval1 = number_keyword(file, "CRVAL1");
    const auto crval2 = number_keyword(file, "CRVAL2");
    if (!crval1 || !crval2) return std::nullopt;
    HeaderWcs wcs{*crval1, *crval2, number_keyword(file, "CRPIX1").value_or(0), number_keyword(file, "CRPIX2").value_or(0)};
    if (const auto cd11 = number_keyword(file, "CD1_1")) {
        wcs.cd11 = *cd11;
        wcs.cd12 = number_keyword(file, "CD1_2").value_or(0);
        wcs.cd21 = number_keyword(file, "CD2_1").value_or(0);
        wcs.cd22 = number_keyword(file, "CD2_2").value_or(0);
    } else {
        wcs.cd11 = number_keyword(file, "CDELT1").value_or(0);
        wcs.cd22 = number_keyword(file, "CDELT2").value_or(0);
    }
    return wcs;
}

// Where the picture's centre lies on the sky, near enough to tell one target from another: the
// offset from the tangent point is small against the field, so a flat sky serves.
std::pair<double, double> centre_of(const HeaderWcs& wcs, int width, int height) {
    const double du = (width + 1) / 2.0 - wcs.crpix1;
    const double dv = (height + 1) / 2.0 - wcs.crpix2;
    const double dec = std::clamp(wcs.crval2 + wcs.cd21 * du + wcs.cd22 * dv, -90.0, 90.0);
    const double cos_dec = std::max(std::cos(wcs.crval2 * CV_PI / 180.0), 1e-6);
    return {wcs.crval1 + (wcs.cd11 * du + wcs.cd12 * dv) / cos_dec, dec};
}

// Arcseconds per pixel; nothing for a matrix without a scale.
std::optional<double> scale_of(const HeaderWcs& wcs) {
    const double degrees = std::sqrt(std::abs(wcs.cd11 * wcs.cd22 - wcs.cd12 * wcs.cd21));
    return std::isfinite(degrees) && degrees > 0 ? std::optional(degrees * 3600.0) : std::nullopt;
}

// What a frame's header tells beyond its pixels.
struct Keywords {
    std::optional<QString> bayer_pattern;
    std::optional<double> exposure_time;  // EXPTIME, or EXPOSURE as some capture programs write
    std::optional<QString> row_order;
    std::optional<int> x_bayer_offset;
    std::optional<int> y_bayer_offset;
    std::optional<QString> date_obs;  // start of the exposure; DATE-BEG in newer headers
    std::optional<QString> time_obs;  // older headers: the time apart from a DATE-OBS date
    std::optional<QString> date_end;
    std::optional<double> pixel_size_um;    // XPIXSZ as capture programs write it, binning included
    std::optional<double> focal_length_mm;  // FOCALLEN
    std::optional<QString> object_name;     // OBJECT
    std::optional<QString> filter;          // FILTER
    std::optional<double> ra_deg;           // RA in degrees, or OBJCTRA in hours as text
    std::optional<double> dec_deg;          // DEC, or OBJCTDEC as text
    std::optional<HeaderWcs> wcs;           // a solved frame's celestial WCS

    void fill_from(fitsfile* file) {
        const auto keep = [](auto& field, auto value) {
            if (!field) field = value;
        };
        // Some programs write the pattern in lower case.
        keep(bayer_pattern, upper_case(text_keyword(file, "BAYERPAT")));
        keep(exposure_time, number_keyword(file, "EXPTIME"));
        keep(exposure_time, number_keyword(file, "EXPOSURE"));
        keep(row_order, text_keyword(file, "ROWORDER"));
        keep(x_bayer_offset, integer_keyword(file, "XBAYROFF"));
        keep(y_bayer_offset, integer_keyword(file, "YBAYROFF"));
        keep(date_obs, text_keyword(file, "DATE-OBS"));
        keep(date_obs, text_keyword(file, "DATE-BEG"));
        keep(time_obs, text_keyword(file, "TIME-OBS"));
        keep(date_end, text_keyword(file, "DATE-END"));
        keep(pixel_size_um, number_keyword(file, "XPIXSZ"));
        keep(pixel_size_um, number_keyword(file, "PIXSIZE1"));
        keep(focal_length_mm, number_keyword(file, "FOCALLEN"));
        keep(object_name, text_keyword(file, "OBJECT"));
        keep(filter, text_keyword(file, "FILTER"));
        keep(ra_deg, pointing_keyword(file, "RA", DEGREES_PER_HOUR));
        keep(ra_deg, pointing_keyword(file, "OBJCTRA", DEGREES_PER_HOUR));
        keep(dec_deg, pointing_keyword(file, "DEC", 1.0));
        keep(dec_deg, pointing_keyword(file, "OBJCTDEC", 1.0));
        keep(wcs, header_wcs(file));
    }

    FitsLayout layout() const {
        return {row_order && row_order->compare(QLatin1String("BOTTOM-UP"), Qt::CaseInsensitive) == 0,
                x_bayer_offset.value_or(0), y_bayer_offset.value_or(0)};
    }
};

// From the image's own header; an image in an extension may leave them to the primary header.
Keywords read_keywords(fitsfile* file, int image_hdu) {
    Keywords keywords;
    keywords.fill_from(file);
    if (image_hdu != 1) {
        int status = 0;
        fits_movabs_hdu(file, 1, nullptr, &status);
        check(status);
        keywords.fill_from(file);
        fits_movabs_hdu(file, image_hdu, nullptr, &status);
        check(status);
    }
    return keywords;
}

// "2024-01-15T21:03:04.123" in UTC, with any number of decimals, or the date alone and the time
// in TIME-OBS as older headers write them. Anything else gives no time.
std::optional<QDateTime> fits_time(const std::optional<QString>& date, const std::optional<QString>& time) {
    if (!date) return std::nullopt;
    static const QRegularExpression FORMAT(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d(?:\.\d+)?)Z?$)"));
    const QString text = date->contains(QLatin1Char('T')) || !time ? *date : *date + QLatin1Char('T') + *time;
    const QRegularExpressionMatch match = FORMAT.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime minute(match.captured(4).toInt(), match.captured(5).toInt());
    const double seconds = match.captured(6).toDouble();
    if (!day.isValid() || !minute.isValid() || seconds >= 61) return std::nullopt;
    return QDateTime(day, minute, Qt::UTC).addMSecs(std::llround(seconds * 1000));
}

void log_bayer_pattern(const QString& path, const QString& header_pattern, const QString& used,
                       const FitsLayout& layout) {
    QString how = QStringLiteral("Bayer pattern of %1: %2").arg(path, used);
    if (used != header_pattern || layout.bottom_up || layout.x_bayer_offset != 0 || layout.y_bayer_offset != 0)
        how += QStringLiteral(" (BAYERPAT %1, rows stored %2, XBAYROFF %3, YBAYROFF %4, pattern read as stated for %5)")
                   .arg(header_pattern, layout.bottom_up ? QStringLiteral("bottom-up") : QStringLiteral("top-down"))
                   .arg(layout.x_bayer_offset)
                   .arg(layout.y_bayer_offset)
                   .arg(used == shifted_bayer_pattern(header_pattern, layout.x_bayer_offset, layout.y_bayer_offset)
                            ? QStringLiteral("the picture as shown, top row first")
                            : QStringLiteral("the rows as stored"));
    NightloomLogAdapter(LOGGER_NAME).info(how);
}

// Rows and columns, with the colour planes first for a cube: the file's axes, slowest first.
std::vector<int> array_shape(fitsfile* file) {
    int status = 0;
    int bitpix = 0;
    int naxis = 0;
    LONGLONG naxes[3] = {0, 0, 0};
    fits_get_img_paramll(file, 3, &bitpix, &naxis, naxes, &status);
    check(status);
    if (naxis < 2 || naxis > 3)
        throw ReadError(QStringLiteral("unsupported image with %1 axes, 2 or 3 expected").arg(naxis));
    for (int axis = 0; axis < naxis; ++axis) {
        if (naxes[axis] <= 0 || naxes[axis] > INT_MAX)
            throw ReadError(QStringLiteral("invalid size %1 of axis %2").arg(naxes[axis]).arg(axis + 1));
    }
    std::vector<int> shape{static_cast<int>(naxes[1]), static_cast<int>(naxes[0])};
    if (naxis == 3 && naxes[2] != 1) {
        if (naxes[2] != 3)
            throw ReadError(QStringLiteral("unsupported cube of %1 planes, 3 colour planes expected").arg(naxes[2]));
        shape.insert(shape.begin(), 3);
    }
    return shape;
}

// An integer image marks its missing pixels with the BLANK value; read as floats they become
// NaN, which every later stage leaves out, where the BLANK value itself would be taken for light.
PixelType with_missing_pixels(fitsfile* file, PixelType stored) {
    if (stored.depth == CV_32F || stored.depth == CV_64F) return stored;
    long long blank = 0;
    int status = 0;
    if (fits_read_key(file, TLONGLONG, "BLANK", &blank, nullptr, &status) != 0) return stored;
    return stored.depth == CV_32S ? PixelType{TDOUBLE, CV_64F} : PixelType{TFLOAT, CV_32F};
}

// A header may claim any size: refuse what the file cannot hold before allocating anything.
void check_size(fitsfile* file, std::int64_t file_size, const std::vector<int>& shape, int depth,
                const MemoryBudget& budget, bool colour) {
    int status = 0;
    const int compressed = fits_is_compressed_image(file, &status);
    check(status);
    // A compressed image was checked against the file on the way in.
    if (!compressed) {
        long double elements = 1;
        for (int size : shape) elements *= size;
        int bitpix = 0;
        fits_get_img_type(file, &bitpix, &status);
        LONGLONG header_start = 0, data_start = 0, data_end = 0;
        fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
        check(status);
        const long double stored_end = data_start + elements * (bitpix < 0 ? -bitpix : bitpix) / 8;
        if (stored_end > file_size)
            throw IncompleteFileError(
                QStringLiteral("truncated file: the image data ends at byte %1, the file has %2 bytes")
                    .arg(static_cast<double>(stored_end), 0, 'f', 0)
                    .arg(file_size));
        // Some writers leave the last block unpadded; a file that ends inside the padding
        // instead has lost bytes (or is still being written), and its pixels would be read
        // shifted.
        const long double padded_end = std::ceil(stored_end / FITS_BLOCK) * FITS_BLOCK;
        if (file_size != stored_end && file_size < padded_end)
            throw IncompleteFileError(
                QStringLiteral("truncated file: the image data and its padding end at byte %1, the file has %2 bytes")
                    .arg(static_cast<double>(padded_end), 0, 'f', 0)
                    .arg(file_size));
    }
    const int planes = shape.size() == 3 ? shape[0] : 1;
    check_decoded_size(shape.back(), shape[shape.size() - 2], planes, CV_ELEM_SIZE1(depth), budget, colour);
}
}  // namespace

ImagePtr _read_fit_image(const QString& path, const MemoryBudget& budget) {
    NL_TRACE(path);
    const std::int64_t file_size = QFileInfo(path).size();
    const HeaderWalk walk = walk_fits_headers(path, file_size);
    int status = 0;
    fitsfile* opened = nullptr;
    fits_open_diskfile(&opened, QFile::encodeName(path).constData(), READONLY, &status);
    if (status != 0 && primary_header_unfinished(path))
        throw IncompleteFileError(QStringLiteral("truncated file: the header has no END card"));
    check(status);
    FitsFile file(opened);
    const int image_hdu = move_to_image(file.get(), walk, file_size);
    const std::vector<int> shape = array_shape(file.get());
    int equivalent_bitpix = 0;
    fits_get_img_equivtype(file.get(), &equivalent_bitpix, &status);
    check(status);
    const PixelType pixels = with_missing_pixels(file.get(), pixel_type_for(equivalent_bitpix));
    const Keywords keywords = read_keywords(file.get(), image_hdu);
    check_size(file.get(), file_size, shape, pixels.depth, budget,
               shape.size() == 3 || keywords.bayer_pattern.has_value());

    cv::Mat data = arrays::make(shape, pixels.depth);
    int any_null = 0;
    double missing = std::numeric_limits<double>::quiet_NaN();
    float missing_float = std::numeric_limits<float>::quiet_NaN();
    void* missing_value = pixels.depth == CV_32F   ? static_cast<void*>(&missing_float)
                          : pixels.depth == CV_64F ? static_cast<void*>(&missing)
                                                   : nullptr;
    if (!read_plain_pixels(file.get(), path, data)) {
        fits_read_img(file.get(), pixels.fits_type, 1, static_cast<LONGLONG>(data.total()), missing_value, data.data,
                      &any_null, &status);
        check(status);
    }
    file.reset();

    const FitsLayout layout = keywords.layout();
    to_top_down(data, layout);
    auto image = std::make_shared<Image>(data, shape.size() == 3 ? ColourAxis::first : ColourAxis::none);
    if (keywords.bayer_pattern) {
        image->bayer_pattern = bayer_pattern_in_use(*keywords.bayer_pattern, layout, data);
        log_bayer_pattern(path, *keywords.bayer_pattern, image->bayer_pattern, layout);
    }
    image->observation_start = fits_time(keywords.date_obs, keywords.time_obs);
    image->observation_end = fits_time(keywords.date_end, std::nullopt);
    image->pixel_size_um = keywords.pixel_size_um;
    image->focal_length_mm = keywords.focal_length_mm;
    if (keywords.object_name && !keywords.object_name->trimmed().isEmpty())
        image->object_name = keywords.object_name->trimmed();
    // A colour frame's filter (a light-pollution filter) does not make a stack of its own.
    if (keywords.filter && shape.size() == 2 && keywords.bayer_pattern.value_or(QString()).isEmpty())
        if (const QString filter = normalised_filter_name(*keywords.filter); !filter.isEmpty()) image->filter = filter;
    // A solved frame's own WCS says where it lies better than the mount does.
    std::optional<double> ra = keywords.ra_deg;
    std::optional<double> dec = keywords.dec_deg;
    if (keywords.wcs) {
        std::tie(ra, dec) = centre_of(*keywords.wcs, shape.back(), shape[shape.size() - 2]);
        image->pixel_scale_arcsec = scale_of(*keywords.wcs);
    }
    if (ra && dec && std::isfinite(*ra) && std::abs(*dec) <= 90.0) {
        image->pointing_ra_deg = std::fmod(std::fmod(*ra, 360.0) + 360.0, 360.0);
        image->pointing_dec_deg = dec;
    }
    if (keywords.exposure_time) {
        image->exposure_time = *keywords.exposure_time;
        NightloomLogAdapter(LOGGER_NAME)
            .debug(QStringLiteral("extracted exposure time: ") + text_of(image->exposure_time));
    }
    return _trace.result(image);
}

}  // namespace nightloom
