/*
 * Walks the structure of an image file held in memory and reports its pixel dimensions without
 * decoding a pixel. The leading bytes choose one of three walks: PNG by chunk, JPEG by segment and
 * scan, TIFF through its first directory and then libtiff. A geometry is returned only after the
 * walk has met the end marker or, for TIFF, compared the strips or tiles with the file size. Data
 * that ends too early raises IncompleteFileError rather than a plain ReadError, so callers can
 * tell an unfinished file from a malformed one.
 */
#include "standard_image_structure.h"

#include "readers.h"

#include "tiff_memory_file.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace nightloom {

namespace {

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);
const QByteArray JPEG_SIGNATURE("\xff\xd8", 2);
constexpr int TIFF_CLASSIC = 42;
constexpr int TIFF_BIG = 43;

// Bytes read with bounds: a read past the end means the file stops short.
class ByteReader {
public:
    explicit ByteReader(const QByteArray& bytes, bool big_endian = true) : _bytes(bytes), _big_endian(big_endian) {}

    std::int64_t size() const { return _bytes.size(); }
    bool has(std::int64_t at, std::int64_t count) const { return at >= 0 && count >= 0 && at + count <= size(); }
    // Neither this nor number() checks the range: callers first ask has() or compare with size().
    unsigned byte(std::int64_t at) const { return static_cast<unsigned char>(_bytes.at(static_cast<qsizetype>(at))); }
    // Builds the value from its most significant byte down, whichever end that is stored at: bytes
    // 01 02 give 258 big-endian and 513 little-endian.
    std::uint64_t number(std::int64_t at, int count) const {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            const unsigned next = byte(_big_endian ? at + i : at + count - 1 - i);
            value = (value << 8) | next;
        }
        return value;
    }

private:
    const QByteArray& _bytes;
    bool _big_endian;
};

IncompleteFileError cut_short(const QString& what, std::int64_t size) {
    return IncompleteFileError(QStringLiteral("truncated file: %1 after %2 bytes").arg(what).arg(size));
}

// PNG: the signature, then chunks of length, type, data and CRC, IHDR first and IEND last.
DecodedGeometry png_geometry(const QByteArray& bytes) {
    const ByteReader in(bytes);
    DecodedGeometry geometry;
    std::int64_t at = PNG_SIGNATURE.size();
    for (bool first = true;; first = false) {
        // The loop ends at IEND or by throwing; each round moves at least 12 bytes on, so it
        // cannot stall.
        if (!in.has(at, 8)) throw cut_short(QStringLiteral("no PNG end chunk"), in.size());
        const std::int64_t length = static_cast<std::int64_t>(in.number(at, 4));
        const QByteArray type = bytes.mid(at + 4, 4);
        if (length > 0x7fffffff) throw ReadError(QStringLiteral("invalid PNG chunk length %1").arg(length));
        // Data and the 4-byte CRC must both be present; the CRC's value is not verified here.
        if (!in.has(at + 8, length + 4))
            throw cut_short(QStringLiteral("the PNG data stops inside chunk '%1'").arg(QString::fromLatin1(type)),
                            in.size());
        if (first) {
            if (type != "IHDR" || length != 13) throw ReadError(QStringLiteral("invalid PNG file: no header chunk"));
            const unsigned depth = in.byte(at + 16);
            const unsigned colour = in.byte(at + 17);
            // Offsets count from the chunk's length field: with IHDR at byte 8, columns are at 16,
            // rows at 20, depth at 24 and colour type at 25.
            geometry.columns = static_cast<std::int64_t>(in.number(at + 8, 4));
            geometry.rows = static_cast<std::int64_t>(in.number(at + 12, 4));
            geometry.bytes_per_sample = depth > 8 ? 2 : 1;
            // Grey, colour, palette (with transparency), grey and alpha, colour and alpha.
            geometry.channels = colour == 0 ? 1 : colour == 2 ? 3 : 4;
        }
        if (type == "IEND") return geometry;
        // Length, type and CRC add 12 bytes to the data: IHDR at 8 with 13 data bytes puts the
        // next chunk at 33.
        at += 12 + length;
    }
}

// The three excluded markers lie in the same range but start no frame, so reading an image size
// from them would give nonsense.
bool is_start_of_frame(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// JPEG: segments with their lengths, entropy-coded data after each start of scan, and the
// end-of-image marker last.
DecodedGeometry jpeg_geometry(const QByteArray& bytes) {
    const ByteReader in(bytes);
    const std::int64_t size = in.size();
    DecodedGeometry geometry;
    geometry.is_jpeg = true;
    std::int64_t at = JPEG_SIGNATURE.size();
    const auto no_end = [&] { return cut_short(QStringLiteral("no JPEG end-of-image marker"), size); };
    while (true) {
        // Decoders step over stray bytes before a marker; so does this walk.
        while (at < size && in.byte(at) != 0xFF) ++at;
        while (at < size && in.byte(at) == 0xFF) ++at;
        if (at >= size) throw no_end();
        const unsigned marker = in.byte(at++);
        if (marker == 0xD9) {
            if (geometry.columns == 0) throw ReadError(QStringLiteral("invalid JPEG file: no frame header"));
            return geometry;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no segment
        if (!in.has(at, 2)) throw no_end();
        const std::int64_t length = static_cast<std::int64_t>(in.number(at, 2));
        // The length counts its own two bytes, so a smaller value is impossible.
        if (length < 2) throw ReadError(QStringLiteral("invalid JPEG segment length %1").arg(length));
        if (!in.has(at, length)) throw no_end();
        // The first frame with a nonzero width counts. Eight bytes are needed because the
        // component count is read at offset 7.
        if (is_start_of_frame(marker) && geometry.columns == 0 && length >= 8) {
            geometry.rows = static_cast<std::int64_t>(in.number(at + 3, 2));
            geometry.columns = static_cast<std::int64_t>(in.number(at + 5, 2));
            geometry.channels = std::max<std::int64_t>(in.byte(at + 7), 1);
            geometry.bytes_per_sample = in.byte(at + 2) > 8 ? 2 : 1;
        }
        // Jumping by length keeps the walk out of segment contents, such as an embedded thumbnail
        // whose own end-of-image marker would otherwise pass for the file's.
        at += length;
        if (marker != 0xDA) continue;
        // Entropy-coded data: 0xFF is followed by 0 (a stuffed byte) or a restart marker.
        while (true) {
            const char* found = static_cast<const char*>(std::memchr(bytes.constData() + at, 0xFF, size - at));
            if (found == nullptr) throw no_end();
            at = found - bytes.constData();
            if (at + 1 >= size) throw no_end();
            const unsigned next = in.byte(at + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
            } else if (next == 0xFF) {
                // Moves one byte only, since the second 0xFF may itself begin a marker: in FF FF
                // D9 the next round finds FF D9.
                ++at;
            } else {
                // Leaves the position on the 0xFF, so the outer loop reads the marker: the end of
                // the image, or the tables and further scans of a progressive file.
                break;
            }
        }
    }
}

// The first image directory of a TIFF-structured file of file_size bytes, of which bytes
// holds the start: its place and the bytes it spans, as far as they can be seen.
void check_first_directory(const QByteArray& bytes, std::int64_t file_size) {
    const bool big_endian = bytes.startsWith("MM");
    const ByteReader in(bytes, big_endian);
    const bool big_tiff = in.has(2, 2) && in.number(2, 2) == TIFF_BIG;
    const int header = big_tiff ? 16 : 8;
    if (!in.has(0, header)) throw cut_short(QStringLiteral("no complete TIFF header"), file_size);
    const std::int64_t directory = static_cast<std::int64_t>(big_tiff ? in.number(8, 8) : in.number(4, 4));
    const int count_bytes = big_tiff ? 8 : 2;
    const auto no_directory = [&] { return cut_short(QStringLiteral("no complete TIFF image directory"), file_size); };
    // Writers fill in the directory's place last, once they have written it.
    if (directory <= 0 || directory > file_size - count_bytes) throw no_directory();
    // The directory lies inside the file but beyond the part held in memory, so it cannot be
    // judged and passes.
    if (!in.has(directory, count_bytes)) return;
    const std::int64_t entries = static_cast<std::int64_t>(in.number(directory, count_bytes));
    // Count, entries, then the link to the next directory: 10 classic entries span 2 + 120 + 4 =
    // 126 bytes.
    const std::int64_t span = count_bytes + entries * (big_tiff ? 20 : 12) + (big_tiff ? 8 : 4);
    if (entries > 0xFFFF || directory + span > file_size) throw no_directory();
}

DecodedGeometry tiff_geometry(const QByteArray& bytes) {
    // Comes before libtiff opens the data, so that a directory not yet written is reported as
    // incomplete, not as invalid.
    check_first_directory(bytes, bytes.size());
    TiffMemoryFile file{bytes, 0, QString()};
    const TiffHandle tiff = open_tiff_in_memory(file);
    const auto broken = [&] {
        return ReadError(
            QStringLiteral("invalid TIFF file: %1")
                .arg(file.first_error.isEmpty() ? QStringLiteral("unreadable directory") : file.first_error));
    };
    if (!tiff) throw broken();
    std::uint32_t columns = 0, rows = 0;
    std::uint16_t samples = 1, bits = 1;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &columns) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &rows))
        throw ReadError(QStringLiteral("invalid TIFF file: no image size"));
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    const std::uint32_t pieces =
        TIFFIsTiled(tiff.get()) ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    // Compares where each piece ends with the file size: a strip at 8000 of 500 bytes needs 8500,
    // so a file of 8200 is truncated.
    for (std::uint32_t piece = 0; piece < pieces; ++piece) {
        int error = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff.get(), piece, &error);
        const std::uint64_t count = TIFFGetStrileByteCountWithErr(tiff.get(), piece, &error);
        if (error != 0) throw broken();
        if (offset + count > static_cast<std::uint64_t>(bytes.size()))
            throw IncompleteFileError(QStringLiteral("truncated file: TIFF strip or tile %1 ends at byte %2, the file "
                                                     "has %3 bytes")
                                          .arg(piece + 1)
                                          .arg(offset + count)
                                          .arg(bytes.size()));
    }
    // Bits round up to whole bytes: 12 bits take 2 bytes, 1 bit takes 1.
    DecodedGeometry geometry{columns, rows, samples, std::max<std::int64_t>(1, (bits + 7) / 8)};
    geometry.is_tiff = true;
    return geometry;
}

bool is_tiff(const QByteArray& bytes) {
    const ByteReader in(bytes, bytes.startsWith("MM"));
    if (!(bytes.startsWith("II") || bytes.startsWith("MM")) || !in.has(2, 2)) return false;
    const auto version = in.number(2, 2);
    return version == TIFF_CLASSIC || version == TIFF_BIG;
}

// True when the bytes could still become the start of one of the formats.
bool is_signature_start(const QByteArray& bytes) {
    // The explicit sizes keep the zero bytes inside the TIFF signatures. Only input shorter than a
    // signature can match: "II" alone may still become a TIFF file, "IIxx" may not.
    for (const QByteArray& signature : {PNG_SIGNATURE, JPEG_SIGNATURE, QByteArray("II*\0", 4), QByteArray("MM\0*", 4),
                                        QByteArray("II+\0", 4), QByteArray("MM\0+", 4)})
        if (bytes.size() < signature.size() && signature.startsWith(bytes)) return true;
    return false;
}

}  // namespace

DecodedGeometry standard_image_geometry(const QByteArray& bytes) {
    if (bytes.startsWith(PNG_SIGNATURE)) return png_geometry(bytes);
    if (bytes.startsWith(JPEG_SIGNATURE)) return jpeg_geometry(bytes);
    if (is_tiff(bytes)) return tiff_geometry(bytes);
    if (is_signature_start(bytes)) throw cut_short(QStringLiteral("no complete signature"), bytes.size());
    throw ReadError(QStringLiteral("cannot decode the file as an image: it is no JPEG, PNG or TIFF file"));
}

void check_tiff_directory_present(const QByteArray& head, std::int64_t file_size) {
    // The version number is not tested, so RAW formats that use their own in a TIFF-like header
    // are checked too, with the classic layout unless it is TIFF_BIG.
    if (head.size() < 4 || !(head.startsWith("II") || head.startsWith("MM"))) return;
    check_first_directory(head, file_size);
}

}  // namespace nightloom
