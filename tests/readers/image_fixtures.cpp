/*
 * Produces the image files and byte strings that tests hand to image readers. FITS files pass
 * through create, write_image and close, which turn a cfitsio error status into an exception; TIFF
 * files and EXIF additions rely on libtiff and Exiv2. The DNG and PNG are assembled byte by byte:
 * the DNG by measuring its directories first and serialising them once the offsets are known, the
 * PNG chunk by chunk. The with_ functions work on bytes already in memory and keep their length,
 * so that offsets elsewhere in the file stay valid.
 */
#include "image_fixtures.h"

#include <fitsio.h>
#include <tiffio.h>
#include <zlib.h>
#include <exiv2/exiv2.hpp>

#include <QFile>

#include <cstring>
#include <stdexcept>

namespace fixtures {

namespace {

// cfitsio functions return at once when the status passed in is already non-zero. A run of calls
// can therefore share one status and be checked once at the end, with the first error still there
// to report.
void check(int status, const char* what) {
    if (status == 0) return;
    char text[FLEN_STATUS] = {};
    fits_get_errstatus(status, text);
    throw std::runtime_error(std::string(what) + ": " + text);
}

// Describes the pixels in memory, not those in the file: the stored type is the separate bitpix
// argument, and cfitsio converts between the two. A depth without an entry, such as CV_16F,
// throws.
int fits_type_of(int depth) {
    switch (depth) {
        case CV_8U: return TBYTE;
        case CV_8S: return TSBYTE;
        case CV_16U: return TUSHORT;
        case CV_16S: return TSHORT;
        case CV_32S: return TINT;
        case CV_32F: return TFLOAT;
        case CV_64F: return TDOUBLE;
        default: throw std::invalid_argument("no FITS type for this depth");
    }
}

// The caller owns the returned handle and passes it to close once the content is written.
fitsfile* create(const QString& path) {
    // cfitsio refuses to create a file that already exists. The result is ignored because usually
    // there is nothing to remove.
    QFile::remove(path);
    fitsfile* file = nullptr;
    int status = 0;
    // The diskfile variant takes the name literally, so brackets or other characters of cfitsio's
    // extended file name syntax have no effect.
    fits_create_diskfile(&file, QFile::encodeName(path).constData(), &status);
    check(status, "create");
    return file;
}

void write_image(fitsfile* file, const cv::Mat& data, int bitpix, const FitsKeywords& keywords) {
    int status = 0;
    long naxes[3];
    const int naxis = data.dims;
    // FITS lists the fastest-varying axis first, OpenCV last, so the sizes are reversed: 6 rows by
    // 4 columns become {4, 6}, and a (3, 2, 5) cube becomes {5, 2, 3}. naxes has room for three
    // axes at most.
    for (int axis = 0; axis < naxis; ++axis) naxes[axis] = data.size[naxis - 1 - axis];
    fits_create_img(file, bitpix, naxis, naxes, &status);
    if (keywords.bayer_pattern) {
        char value[FLEN_VALUE];
        // strncpy adds no terminator when the text fills the buffer, hence the explicit zero after
        // it.
        std::strncpy(value, keywords.bayer_pattern->c_str(), sizeof value - 1);
        value[sizeof value - 1] = 0;
        fits_write_key(file, TSTRING, "BAYERPAT", value, "colour filter pattern", &status);
    }
    if (keywords.exposure_time) {
        double seconds = *keywords.exposure_time;
        fits_write_key(file, TDOUBLE, "EXPTIME", &seconds, "seconds", &status);
    }
    if (keywords.bscale) {
        double scale = *keywords.bscale;
        double zero = 0;
        fits_write_key(file, TDOUBLE, "BSCALE", &scale, nullptr, &status);
        fits_write_key(file, TDOUBLE, "BZERO", &zero, nullptr, &status);
        // Makes cfitsio apply the scaling when it stores the pixels, as (value - zero) / scale.
        // With a scale of 2, a pixel of 100 is stored as 50 and a reader that scales gets 100
        // back.
        fits_set_bscale(file, scale, zero, &status);
    }
    for (const auto& [key, value] : keywords.cards) {
        std::string card = key;
        // Keywords take exactly eight columns: shorter keys are padded and longer ones cut. The
        // value follows as raw text, so strings need their own quotes, giving for example
        // "ROWORDER= 'BOTTOM-UP'".
        card.resize(8, ' ');
        card += "= " + value;
        fits_write_record(file, card.c_str(), &status);
    }
    // The write below takes one unbroken run of pixels. A view into a larger matrix has gaps
    // between its rows, and cloning packs them.
    const cv::Mat continuous = data.isContinuous() ? data : data.clone();
    fits_write_img(file, fits_type_of(data.depth()), 1, static_cast<LONGLONG>(continuous.total()), continuous.data,
                   &status);
    check(status, "write image");
}

// Closing flushes cfitsio's buffers, so a failed write may show up only here; that is why the
// status is checked again.
void close(fitsfile* file) {
    int status = 0;
    fits_close_file(file, &status);
    check(status, "close");
}

// Little-endian TIFF writing, enough for one IFD, an EXIF IFD and one strip.
struct Entry {
    std::uint16_t tag;
    std::uint16_t type;
    // Counts values of the given type, not bytes: one rational counts 1 and occupies 8 bytes.
    std::uint32_t count;
    // Already encoded little-endian, ready to be copied into the file.
    QByteArray value;
};

enum : std::uint16_t { BYTE = 1, ASCII = 2, SHORT = 3, LONG = 4, RATIONAL = 5, SRATIONAL = 10 };

// Low byte first, whatever the host's own order: 42 becomes 2A 00.
void put16(QByteArray& bytes, std::uint16_t value) {
    bytes.append(static_cast<char>(value & 0xff));
    bytes.append(static_cast<char>(value >> 8));
}
void put32(QByteArray& bytes, std::uint32_t value) {
    put16(bytes, static_cast<std::uint16_t>(value & 0xffff));
    put16(bytes, static_cast<std::uint16_t>(value >> 16));
}
Entry shorts(std::uint16_t tag, std::vector<std::uint16_t> values) {
    QByteArray bytes;
    for (auto value : values) put16(bytes, value);
    return {tag, SHORT, static_cast<std::uint32_t>(values.size()), bytes};
}
Entry longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
    QByteArray bytes;
    for (auto value : values) put32(bytes, value);
    return {tag, LONG, static_cast<std::uint32_t>(values.size()), bytes};
}
Entry bytes_entry(std::uint16_t tag, std::vector<unsigned char> values) {
    return {tag, BYTE, static_cast<std::uint32_t>(values.size()),
            QByteArray(reinterpret_cast<const char*>(values.data()), static_cast<qsizetype>(values.size()))};
}
// TIFF counts the terminating zero as part of the text, so "Fixture" has a count of 8.
Entry ascii(std::uint16_t tag, const char* text) {
    return {tag, ASCII, static_cast<std::uint32_t>(std::strlen(text) + 1), QByteArray(text, std::strlen(text) + 1)};
}
// Casting to unsigned keeps the two's complement bits, so the same code writes RATIONAL and
// SRATIONAL; only the type code differs.
Entry rationals(std::uint16_t tag, std::uint16_t type, std::vector<std::pair<std::int32_t, std::int32_t>> values) {
    QByteArray bytes;
    for (auto [numerator, denominator] : values) {
        put32(bytes, static_cast<std::uint32_t>(numerator));
        put32(bytes, static_cast<std::uint32_t>(denominator));
    }
    return {tag, type, static_cast<std::uint32_t>(values.size()), bytes};
}

// Has to agree byte for byte with ifd_bytes, since write_dng places what follows a directory by
// this size. The fixed part is a 2-byte count, 12 bytes per entry and a 4-byte link; values over 4
// bytes are added, rounded up to even. A directory with one rational takes 2 + 12 + 4 + 8 = 26
// bytes.
std::uint32_t ifd_size(const std::vector<Entry>& entries) {
    std::uint32_t size = 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    for (const Entry& entry : entries)
        if (entry.value.size() > 4) size += static_cast<std::uint32_t>(entry.value.size() + entry.value.size() % 2);
    return size;
}

// The IFD at offset, its long values right behind it.
QByteArray ifd_bytes(const std::vector<Entry>& entries, std::uint32_t offset) {
    QByteArray table;
    QByteArray extra;
    // Value offsets count from the start of the file, so the result is valid only when placed at
    // the given offset. With two entries at offset 8, the long values start at 8 + 2 + 24 + 4 =
    // 38.
    std::uint32_t extra_offset = offset + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
    put16(table, static_cast<std::uint16_t>(entries.size()));
    for (const Entry& entry : entries) {
        put16(table, entry.tag);
        put16(table, entry.type);
        put32(table, entry.count);
        // TIFF keeps values of up to 4 bytes in the offset field itself, left-aligned: a SHORT of
        // 16 is stored as 10 00 00 00.
        if (entry.value.size() <= 4) {
            table.append(entry.value);
            table.append(QByteArray(4 - entry.value.size(), '\0'));
        } else {
            put32(table, extra_offset + static_cast<std::uint32_t>(extra.size()));
            extra.append(entry.value);
            // TIFF wants values to begin at even offsets; the padding is not part of the entry's
            // count.
            if (entry.value.size() % 2) extra.append('\0');
        }
    }
    // A zero link marks this as the last directory in the chain.
    put32(table, 0);
    return table + extra;
}

}  // namespace

void write_fits(const QString& path, const cv::Mat& data, int bitpix, const FitsKeywords& keywords) {
    fitsfile* file = create(path);
    write_image(file, data, bitpix, keywords);
    close(file);
}

void write_compressed_fits(const QString& path, const cv::Mat& data, const FitsKeywords& keywords, int compression) {
    fitsfile* file = create(path);
    int status = 0;
    fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
    // Has to precede write_image: cfitsio consults the compression setting when the image
    // extension is created.
    fits_set_compression_type(file, compression, &status);
    check(status, "compression");
    // Depths other than uint16 are stored as signed 16-bit, so their values need to lie between
    // -32768 and 32767.
    write_image(file, data, data.depth() == CV_16U ? USHORT_IMG : SHORT_IMG, keywords);
    close(file);
}

QByteArray with_fits_card(QByteArray bytes, const QByteArray& key, const QByteArray& value) {
    const QByteArray name = key.leftJustified(8, ' ') + "= ";
    // Header cards are 80 bytes each, so the search moves in whole cards and cannot match a key in
    // the middle of another card's text.
    for (qsizetype at = 0; at + 80 <= bytes.size(); at += 80) {
        if (bytes.mid(at, 10) != name) continue;
        // The value field spans 20 columns after "= ". Shorter values are padded on the left and
        // longer ones cut, so any comment behind the field stays put and the file keeps its
        // length.
        bytes.replace(at + 10, 20, value.rightJustified(20, ' ', true));
        return bytes;
    }
    throw std::invalid_argument("no such card: " + key.toStdString());
}

QByteArray with_fits_card_text(QByteArray bytes, const QByteArray& key, const QByteArray& card) {
    const QByteArray name = key.leftJustified(8, ' ');
    for (qsizetype at = 0; at + 80 <= bytes.size(); at += 80) {
        // Compares only the eight keyword columns, so cards without "= ", such as END, can be
        // replaced too. The new card carries its own keyword and may therefore rename the old one.
        if (bytes.mid(at, 8) != name) continue;
        bytes.replace(at, 80, card.leftJustified(80, ' ', true));
        return bytes;
    }
    throw std::invalid_argument("no such card: " + key.toStdString());
}

void write_fits_without_image(const QString& path) {
    fitsfile* file = create(path);
    int status = 0;
    fits_create_img(file, BYTE_IMG, 0, nullptr, &status);
    // cfitsio takes the column names and formats as non-const char pointers, hence the writable
    // arrays. The format 1E means one 32-bit float per row.
    char name[] = "VALUE";
    char form[] = "1E";
    char* names[] = {name};
    char* forms[] = {form};
    fits_create_tbl(file, BINARY_TBL, 2, 1, names, forms, nullptr, "TABLE", &status);
    float values[] = {1.0F, 2.0F};
    fits_write_col(file, TFLOAT, 1, 1, 1, 2, values, &status);
    check(status, "table");
    close(file);
}

void write_fits_header_only(const QString& path, long long columns, long long rows, int bitpix) {
    QByteArray header;
    // Cutting as well as padding to 80 keeps the cards aligned. Numbers are right-justified to 20
    // characters so that they end in column 30, as the fixed FITS format asks.
    auto card = [&](const QByteArray& text) { header.append(text.leftJustified(80, ' ', true)); };
    card("SIMPLE  =                    T");
    card("BITPIX  = " + QByteArray::number(bitpix).rightJustified(20));
    card("NAXIS   =                    2");
    card("NAXIS1  = " + QByteArray::number(columns).rightJustified(20));
    card("NAXIS2  = " + QByteArray::number(rows).rightJustified(20));
    card("END");
    // Six cards make 480 bytes, so 2400 spaces complete the block.
    header.append(QByteArray(2880 - header.size(), ' '));
    write_bytes(path, header);
}

void write_dng(const QString& path, const DngLayout& dng) {
    CV_Assert(dng.sensor.type() == CV_16UC1);
    const std::uint32_t width = dng.sensor.cols;
    const std::uint32_t height = dng.sensor.rows;
    const std::uint32_t strip_bytes = width * height * 2;
    std::vector<Entry> exif;
    std::vector<Entry> exposure;
    if (dng.exposure_time)
        exposure.push_back(rationals(33434, RATIONAL,
                                     {{static_cast<std::int32_t>(dng.exposure_time->first),
                                       static_cast<std::int32_t>(dng.exposure_time->second)}}));
    // The exposure entry was built for IFD0; the swap moves it to the EXIF directory unless IFD0
    // was asked for. At most one of the two lists is non-empty afterwards. With no exposure time
    // both are empty, and neither the EXIF directory nor the entry pointing to it is written.
    if (!dng.exposure_time_in_ifd0) std::swap(exif, exposure);

    // Offsets are fixed once the sizes are known: header, IFD0, EXIF IFD, pixels.
    auto main_entries = [&](std::uint32_t strip_offset, std::uint32_t exif_offset) {
        // TIFF requires entries in ascending tag order. The optional ones are added below at the
        // points that preserve it, so a new tag has to go in its numeric place.
        std::vector<Entry> entries{
            longs(254, {0}),
            longs(256, {width}),
            longs(257, {height}),
            shorts(258, {16}),
            shorts(259, {1}),
            shorts(262, {32803}),
            ascii(271, "Nightloom"),
            ascii(272, "Fixture"),
            longs(273, {strip_offset}),
            shorts(274, {1}),
            shorts(277, {1}),
            longs(278, {height}),
            longs(279, {strip_bytes}),
            shorts(284, {1}),
            shorts(33421, {2, 2}),
            bytes_entry(33422, dng.cfa),
        };
        entries.insert(entries.end(), exposure.begin(), exposure.end());
        if (!exif.empty()) entries.push_back(longs(34665, {exif_offset}));
        entries.push_back(bytes_entry(50706, {1, 4, 0, 0}));
        entries.push_back(ascii(50708, "Nightloom Fixture"));
        entries.push_back(bytes_entry(50710, {0, 1, 2}));
        entries.push_back(shorts(50711, {1}));
        // Nine fractions forming a 3x3 identity matrix: 10000 / 10000 = 1 on the diagonal and 0
        // elsewhere.
        entries.push_back(rationals(50721, SRATIONAL,
                                    {{10000, 10000},
                                     {0, 10000},
                                     {0, 10000},
                                     {0, 10000},
                                     {10000, 10000},
                                     {0, 10000},
                                     {0, 10000},
                                     {0, 10000},
                                     {10000, 10000}}));
        entries.push_back(shorts(50778, {21}));
        if (dng.active_area) {
            const cv::Rect area = *dng.active_area;
            // Converts position and size into top, left, bottom, right: a Rect with x 2, y 4,
            // width 10 and height 6 becomes 4, 2, 10, 12. The bottom and right edges are
            // exclusive.
            entries.push_back(longs(50829, {static_cast<std::uint32_t>(area.y), static_cast<std::uint32_t>(area.x),
                                            static_cast<std::uint32_t>(area.y + area.height),
                                            static_cast<std::uint32_t>(area.x + area.width)}));
        }
        return entries;
    };
    // The header takes 8 bytes: two for the byte order mark, two for the number 42 and four for
    // this offset.
    const std::uint32_t ifd0_offset = 8;
    // Zeros serve for measuring because an offset always takes one LONG, so the size is the same
    // as with the real values passed later.
    const std::uint32_t ifd0_size = ifd_size(main_entries(0, 0));
    const std::uint32_t exif_offset = ifd0_offset + ifd0_size;
    const std::uint32_t exif_size = exif.empty() ? 0 : ifd_size(exif);
    const std::uint32_t strip_offset = exif_offset + exif_size;

    QByteArray file("II");
    put16(file, 42);
    put32(file, ifd0_offset);
    // The parts have to be appended in the order used for computing the offsets: IFD0, EXIF
    // directory if there is one, then pixels.
    file.append(ifd_bytes(main_entries(strip_offset, exif_offset), ifd0_offset));
    if (!exif.empty()) file.append(ifd_bytes(exif, exif_offset));
    // Writing each sample through put16 gives little-endian pixels on any host and also copes with
    // a sensor matrix that has gaps between rows.
    for (int row = 0; row < dng.sensor.rows; ++row)
        for (int col = 0; col < dng.sensor.cols; ++col) put16(file, dng.sensor.at<std::uint16_t>(row, col));
    write_bytes(path, file);
}

void add_exif_exposure_time(const QString& path, int numerator, int denominator) {
    const auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    // Metadata already in the file has to be read first, since writing replaces it with what the
    // image object holds. The change is made on a copy of the EXIF data, and the file is touched
    // only by writeMetadata.
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Photo.ExposureTime"] = Exiv2::Rational(numerator, denominator);
    image->setExifData(exif);
    image->writeMetadata();
}

void add_exif_orientation(const QString& path, int orientation) {
    const auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    // The cast selects Exiv2's unsigned short type, which is how EXIF stores orientation; a plain
    // int would be written as a signed long.
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(orientation);
    image->setExifData(exif);
    image->writeMetadata();
}

void write_tiff(const QString& path, const cv::Mat& image, const TiffLayout& layout) {
    // The l forces little-endian output on any host, which with_tiff_tag relies on when it patches
    // such a file.
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "wl");
    if (tiff == nullptr) throw std::runtime_error("cannot write TIFF fixture");
    const int channels = image.channels();
    const auto bits = static_cast<std::uint16_t>(8 * image.elemSize1());
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.cols));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.rows));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(channels));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(layout.compression));
    // Lets both layouts share the loops below: planar data yields one single-channel matrix per
    // colour, interleaved data a single matrix. The index k doubles as libtiff's sample number,
    // which stays 0 for interleaved data.
    std::vector<cv::Mat> planes;
    if (layout.planar) {
        cv::split(image, planes);
    } else {
        planes.push_back(image);
    }
    if (layout.tile_size > 0) {
        // Both tile sizes have to be set before TIFFTileSize can work out the buffer. libtiff
        // accepts only multiples of 16 when writing.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(layout.tile_size));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(layout.tile_size));
        std::vector<unsigned char> tile(static_cast<std::size_t>(TIFFTileSize(tiff)));
        for (std::size_t k = 0; k < planes.size(); ++k)
            for (int y = 0; y < image.rows; y += layout.tile_size)
                for (int x = 0; x < image.cols; x += layout.tile_size) {
                    // Tiles at the right and bottom edges are only partly covered by the image;
                    // clearing the buffer keeps pixels of the previous tile out of the remainder.
                    std::fill(tile.begin(), tile.end(), 0);
                    const cv::Mat& plane = planes[k];
                    const std::size_t pixel = plane.elemSize();
                    // Rows in the buffer are a full tile width apart even when fewer pixels are
                    // copied. With 20 columns and tiles of 16, the second tile starts at x = 16
                    // and receives min(16, 20 - 16) = 4 pixels per row.
                    for (int r = 0; r < layout.tile_size && y + r < image.rows; ++r)
                        std::memcpy(tile.data() + static_cast<std::size_t>(r) * layout.tile_size * pixel,
                                    plane.ptr(y + r) + x * pixel, std::min(layout.tile_size, image.cols - x) * pixel);
                    TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0,
                                  static_cast<std::uint16_t>(k));
                }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(layout.rows_per_strip));
        // One plane is finished before the next begins, because compressed strips have to be
        // written row after row.
        for (std::size_t k = 0; k < planes.size(); ++k)
            for (int row = 0; row < image.rows; ++row)
                TIFFWriteScanline(tiff, const_cast<uchar*>(planes[k].ptr(row)), static_cast<std::uint32_t>(row),
                                  static_cast<std::uint16_t>(k));
    }
    TIFFClose(tiff);
}

QByteArray with_tiff_tag(QByteArray bytes, int tag, int value) {
    // Reads count bytes as a little-endian number by starting from the last, most significant one:
    // 2C 01 gives 0x012C = 300.
    const auto number = [&](qsizetype at, int count) {
        std::uint32_t result = 0;
        for (int i = count - 1; i >= 0; --i) result = (result << 8) | static_cast<unsigned char>(bytes[at + i]);
        return result;
    };
    // Bytes 4 to 7 of the header hold the position of the first directory, which starts with a
    // 2-byte entry count followed by 12-byte entries.
    const qsizetype directory = number(4, 4);
    for (std::uint32_t entry = 0; entry < number(directory, 2); ++entry) {
        const qsizetype at = directory + 2 + 12 * entry;
        if (static_cast<int>(number(at, 2)) != tag) continue;
        // The value sits 8 bytes into the entry. Only its two low bytes change, so type and count
        // stay as they were and the new value has to fit in 16 bits.
        bytes[at + 8] = static_cast<char>(value & 0xFF);
        bytes[at + 9] = static_cast<char>((value >> 8) & 0xFF);
        return bytes;
    }
    throw std::invalid_argument("no such TIFF tag");
}

namespace {
QByteArray big_endian(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (24 - 8 * i));
    return bytes;
}

QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
    // The checksum covers the type and the data but not the length, and the length counts the data
    // alone.
    const QByteArray body = type + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.constData()), static_cast<uInt>(body.size())));
    return big_endian(static_cast<std::uint32_t>(data.size())) + body + big_endian(crc);
}
}  // namespace

QByteArray png_bytes(const std::vector<QByteArray>& rows, int columns, const PngLayout& layout) {
    // A claimed height goes into the header only; the compressed data below still holds the rows
    // actually given.
    QByteArray header =
        big_endian(static_cast<std::uint32_t>(columns)) +
        big_endian(static_cast<std::uint32_t>(layout.claimed_rows.value_or(static_cast<int>(rows.size()))));
    header += static_cast<char>(layout.depth);
    header += static_cast<char>(layout.colour_type);
    header += QByteArray(3, '\0');
    QByteArray raw;
    // Each PNG scanline starts with a filter byte, where 0 means that the samples follow
    // unfiltered.
    for (const QByteArray& row : rows) raw += '\0' + row;
    // compressBound gives the worst case. compress then overwrites packed_size with the length
    // really used, and the buffer is cut to it before it becomes a chunk.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    QByteArray packed(static_cast<qsizetype>(packed_size), '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(raw.constData()),
             static_cast<uLong>(raw.size()));
    packed.truncate(static_cast<qsizetype>(packed_size));
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    bytes += png_chunk("IHDR", header);
    // PNG requires the palette ahead of the image data, so this chunk has to stay before IDAT.
    if (!layout.palette.empty())
        bytes += png_chunk("PLTE", QByteArray(reinterpret_cast<const char*>(layout.palette.data()),
                                              static_cast<qsizetype>(layout.palette.size())));
    bytes += png_chunk("IDAT", packed);
    bytes += png_chunk("IEND", {});
    return bytes;
}

void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write fixture");
    file.write(bytes);
}

QByteArray read_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read fixture");
    return file.readAll();
}

cv::Mat ramp(int rows, int cols, int depth, double first, double step) {
    cv::Mat values(rows, cols, CV_64F);
    // Fills row by row in double precision; the conversion afterwards rounds and saturates for
    // integer depths. Five CV_8U elements from 250 in steps of 2 come out as 250, 252, 254, 255,
    // 255.
    for (int i = 0; i < rows * cols; ++i) values.at<double>(i / cols, i % cols) = first + i * step;
    cv::Mat result;
    values.convertTo(result, depth);
    return result;
}

}  // namespace fixtures
