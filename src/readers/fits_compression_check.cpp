// cfitsio trusts the keywords of a tile-compressed image: a tile or Rice block size of 0 divides
// by zero, and an HCOMPRESS tile whose stream disagrees with the tile it should fill overruns the
// decoder's buffer. Every value the decompression relies on is checked here first, against the
// table that holds the tiles and against its heap.

#include "fits_compression_check.h"

#include "fits_header_walk.h"
#include "readers.h"

#include <QStringList>

#include <zlib.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace nightloom {

namespace {

enum class Algorithm { rice, gzip, plio, hcompress, none };

// The columns that may hold a tile's bytes in the heap.
constexpr std::array<const char*, 3> TILE_COLUMNS{"COMPRESSED_DATA", "GZIP_COMPRESSED_DATA", "UNCOMPRESSED_DATA"};
constexpr int MAX_COMPRESSED_AXES = 6;  // cfitsio's own limit
constexpr long long MAX_AXIS = std::numeric_limits<int>::max();
constexpr long long MAX_TILE_PIXELS = 500'000'000;
constexpr long long MAX_RICE_BLOCK = 65536;
constexpr int DEFAULT_RICE_BLOCK = 32;      // cfitsio's, when ZVAL1 is missing or unreadable
constexpr int DEFAULT_RICE_BYTES = 4;       // and when ZVAL2 is
constexpr long long DITHER_SEEDS = 10000;   // the length of the standard's random-number table
constexpr int HCOMPRESS_HEADER_BYTES = 10;  // magic code, then the tile's rows and columns

ReadError invalid(const QString& keyword, const QString& why) {
    return ReadError(QStringLiteral("invalid compressed image: %1 %2").arg(keyword, why));
}

long long required_integer(const HeaderCards& cards, const QString& name) {
    const auto value = cards.integer(name);
    if (!value) throw invalid(name, QStringLiteral("is missing"));
    return *value;
}

void require_range(const QString& name, long long value, long long low, long long high) {
    if (value < low || value > high)
        throw invalid(name, QStringLiteral("= %1 is outside %2 to %3").arg(value).arg(low).arg(high));
}

Algorithm algorithm_of(const HeaderCards& cards) {
    const auto name = cards.text(QStringLiteral("ZCMPTYPE"));
    if (!name) throw invalid(QStringLiteral("ZCMPTYPE"), QStringLiteral("is missing"));
    if (*name == QLatin1String("RICE_1") || *name == QLatin1String("RICE_ONE")) return Algorithm::rice;
    if (*name == QLatin1String("GZIP_1") || *name == QLatin1String("GZIP_2")) return Algorithm::gzip;
    if (*name == QLatin1String("PLIO_1")) return Algorithm::plio;
    if (*name == QLatin1String("HCOMPRESS_1")) return Algorithm::hcompress;
    if (*name == QLatin1String("NOCOMPRESS")) return Algorithm::none;
    throw invalid(QStringLiteral("ZCMPTYPE"), QStringLiteral("'%1' is no known algorithm").arg(*name));
}

// The image's axes and tile sizes, fastest axis first.
struct Tiling {
    std::vector<long long> axes;
    std::vector<long long> tiles;

    long long tile_count() const {
        long long count = 1;
        for (std::size_t i = 0; i < axes.size(); ++i) count *= (axes[i] + tiles[i] - 1) / tiles[i];
        return count;
    }
    // Rows and columns of the 2-D tile number index (0-based), cut at the image's edges.
    std::pair<long long, long long> tile_shape(long long index) const {
        const long long across = (axes[0] + tiles[0] - 1) / tiles[0];
        const long long column = index % across;
        const long long row = (index / across) % ((axes[1] + tiles[1] - 1) / tiles[1]);
        return {std::min(tiles[1], axes[1] - row * tiles[1]), std::min(tiles[0], axes[0] - column * tiles[0])};
    }
};

Tiling tiling_of(const HeaderCards& cards) {
    const long long dimensions = required_integer(cards, QStringLiteral("ZNAXIS"));
    require_range(QStringLiteral("ZNAXIS"), dimensions, 1, MAX_COMPRESSED_AXES);
    Tiling tiling;
    long double tile_pixels = 1;
    for (int axis = 1; axis <= dimensions; ++axis) {
        const QString size_key = QStringLiteral("ZNAXIS%1").arg(axis);
        const long long size = required_integer(cards, size_key);
        require_range(size_key, size, 1, MAX_AXIS);
        const QString tile_key = QStringLiteral("ZTILE%1").arg(axis);
        const long long tile = cards.integer(tile_key).value_or(axis == 1 ? size : 1);
        require_range(tile_key, tile, 1, MAX_AXIS);
        tiling.axes.push_back(size);
        tiling.tiles.push_back(tile);
        tile_pixels *= tile;
    }
    if (tile_pixels > MAX_TILE_PIXELS)
        throw invalid(QStringLiteral("ZTILEn"),
                      QStringLiteral("make tiles of more than %1 pixels").arg(MAX_TILE_PIXELS));
    return tiling;
}

// A scratch header in memory, to read cards back exactly as cfitsio's keyword reader converts
// them: quoted numbers, logicals and truncated reals included.
class ScratchHeader {
public:
    ScratchHeader() {
        fits_create_memfile(&_file, &_memory, &_memory_size, 2880, std::realloc, &_status);
        fits_create_img(_file, BYTE_IMG, 0, nullptr, &_status);
    }
    ~ScratchHeader() {
        int status = 0;
        if (_file) fits_close_file(_file, &status);
        std::free(_memory);
    }
    ScratchHeader(const ScratchHeader&) = delete;
    ScratchHeader& operator=(const ScratchHeader&) = delete;

    // The card's value as cfitsio reads it into an int, or nothing where cfitsio falls back to its
    // default (no such card, no number, out of range). Throws ReadError for a card cfitsio would
    // not even take into a header.
    std::optional<int> integer(const HeaderCards& cards, const QString& key) {
        std::optional<QByteArray> card = cards.card(key);
        if (!card) return std::nullopt;
        fits_write_record(_file, card->data(), &_status);
        if (_status != 0) throw invalid(key, QStringLiteral("cannot be read"));
        int value = 0;
        int status = 0;
        fits_read_key(_file, TINT, key.toLatin1().constData(), &value, nullptr, &status);
        return status == 0 ? std::optional<int>(value) : std::nullopt;
    }

private:
    fitsfile* _file = nullptr;
    void* _memory = nullptr;
    std::size_t _memory_size = 0;
    int _status = 0;
};

// cfitsio takes ZVAL1 as the Rice block size and ZVAL2 as the bytes per pixel by their place,
// whatever ZNAME1 and ZNAME2 say (HCOMPRESS writes its scale there, so a relabelled file brings
// a block size of 0), and swaps the two when they look reversed. It divides by the block size
// as soon as it moves to the unit.
struct RiceParameters {
    int block;
    int bytes_per_pixel;
};

RiceParameters rice_parameters(const HeaderCards& cards) {
    ScratchHeader scratch;
    int block = scratch.integer(cards, QStringLiteral("ZVAL1")).value_or(DEFAULT_RICE_BLOCK);
    int bytes = scratch.integer(cards, QStringLiteral("ZVAL2")).value_or(DEFAULT_RICE_BYTES);
    if (block < 16 && bytes > 8) std::swap(block, bytes);
    require_range(QStringLiteral("ZVAL1 (Rice block size)"), block, 1, MAX_RICE_BLOCK);
    if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8)
        throw invalid(QStringLiteral("ZVAL2 (Rice bytes per pixel)"),
                      QStringLiteral("= %1 is not 1, 2, 4 or 8").arg(bytes));
    return {block, bytes};
}

void check_algorithm(const HeaderCards& cards, Algorithm algorithm, long long zbitpix, const Tiling& tiling) {
    switch (algorithm) {
        case Algorithm::rice: rice_parameters(cards); break;
        case Algorithm::hcompress:
            // HCOMPRESS works on 2-D tiles only.
            for (std::size_t axis = 2; axis < tiling.tiles.size(); ++axis)
                if (tiling.tiles[axis] != 1)
                    throw invalid(QStringLiteral("ZTILE%1").arg(axis + 1), QStringLiteral("must be 1 for HCOMPRESS"));
            if (tiling.axes.size() < 2)
                throw invalid(QStringLiteral("ZNAXIS"), QStringLiteral("must be 2 or more for HCOMPRESS"));
            break;
        case Algorithm::plio:
            if (zbitpix < 0 || zbitpix > 32)
                throw invalid(QStringLiteral("ZBITPIX"), QStringLiteral("is not an integer type PLIO can hold"));
            break;
        case Algorithm::gzip:
        case Algorithm::none: break;
    }
    if (const auto seed = cards.integer(QStringLiteral("ZDITHER0")))
        require_range(QStringLiteral("ZDITHER0"), *seed, 1, DITHER_SEEDS);
    if (const auto method = cards.text(QStringLiteral("ZQUANTIZ"));
        method && !QStringList{QStringLiteral("NO_DITHER"), QStringLiteral("SUBTRACTIVE_DITHER_1"),
                               QStringLiteral("SUBTRACTIVE_DITHER_2")}
                       .contains(*method))
        throw invalid(QStringLiteral("ZQUANTIZ"), QStringLiteral("'%1' is no known method").arg(*method));
}

struct TileBytes {
    int column = 0;
    std::vector<LONGLONG> lengths;
    std::vector<LONGLONG> offsets;
};

// cfitsio numbers the rows of a table from 1.
LONGLONG table_row(std::size_t index) { return static_cast<LONGLONG>(index) + 1; }

// The heap places of every tile in one column, each checked to lie inside the heap.
TileBytes tile_bytes(fitsfile* file, int column, long long rows, long long heap_size) {
    int status = 0;
    int type = 0;
    LONGLONG repeat = 0;
    LONGLONG width = 0;
    fits_get_coltypell(file, column, &type, &repeat, &width, &status);
    if (status != 0 || type >= 0)
        throw ReadError(QStringLiteral("invalid compressed image: a tile column holds no variable-length arrays"));
    TileBytes tiles{column, std::vector<LONGLONG>(rows), std::vector<LONGLONG>(rows)};
    fits_read_descriptsll(file, column, 1, rows, tiles.lengths.data(), tiles.offsets.data(), &status);
    if (status != 0) throw ReadError(QStringLiteral("invalid compressed image: its tile descriptors cannot be read"));
    for (long long row = 0; row < rows; ++row) {
        const long double end =
            static_cast<long double>(tiles.offsets[row]) + static_cast<long double>(tiles.lengths[row]) * width;
        if (tiles.offsets[row] < 0 || tiles.lengths[row] < 0 || end > heap_size)
            throw ReadError(QStringLiteral("invalid compressed image: tile %1 lies outside the heap").arg(row + 1));
    }
    return tiles;
}

// Each HCOMPRESS stream names the rows and columns it decodes to: they must be the tile's.
void check_hcompress_streams(fitsfile* file, const TileBytes& tiles, const Tiling& tiling) {
    for (std::size_t row = 0; row < tiles.lengths.size(); ++row) {
        if (tiles.lengths[row] == 0) continue;  // this tile sits in another column
        if (tiles.lengths[row] < HCOMPRESS_HEADER_BYTES)
            throw ReadError(QStringLiteral("invalid compressed image: HCOMPRESS tile %1 is too short").arg(row + 1));
        unsigned char header[HCOMPRESS_HEADER_BYTES] = {};
        int status = 0;
        fits_read_col(file, TBYTE, tiles.column, table_row(row), 1, HCOMPRESS_HEADER_BYTES, nullptr, header, nullptr,
                      &status);
        if (status != 0)
            throw ReadError(QStringLiteral("invalid compressed image: HCOMPRESS tile %1 cannot be read").arg(row + 1));
        const auto big_endian = [&](int at) {
            return static_cast<long long>((static_cast<std::uint32_t>(header[at]) << 24) | (header[at + 1] << 16) |
                                          (header[at + 2] << 8) | header[at + 3]);
        };
        const auto [rows, columns] = tiling.tile_shape(static_cast<long long>(row));
        if (header[0] != 0xDD || header[1] != 0x99 || big_endian(2) != rows || big_endian(6) != columns)
            throw ReadError(QStringLiteral("invalid compressed image: HCOMPRESS tile %1 does not hold %2 x %3 pixels")
                                .arg(row + 1)
                                .arg(columns)
                                .arg(rows));
    }
}

// cfitsio's Rice decoder counts a run of zero bits byte by byte with no look at the end of the
// stream: a damaged tile sends it reading far past its buffer. Each stream is walked here as
// that decoder walks it, bit for bit without writing pixels, and must hold every byte it reads.
bool rice_stream_is_whole(const std::vector<unsigned char>& stream, long long pixels, const RiceParameters& rice) {
    // The decoder's sizes for bytes, shorts and ints (any other byte count decodes as int).
    const int split_bits = rice.bytes_per_pixel == 1 ? 3 : rice.bytes_per_pixel == 2 ? 4 : 5;
    const int split_max = rice.bytes_per_pixel == 1 ? 6 : rice.bytes_per_pixel == 2 ? 14 : 25;
    const int sample_bits = rice.bytes_per_pixel == 1 ? 8 : rice.bytes_per_pixel == 2 ? 16 : 32;
    std::size_t at = static_cast<std::size_t>(sample_bits / 8);  // the first pixel, stored whole
    unsigned int bits = 0;
    const auto next = [&](unsigned int& byte) {
        if (at >= stream.size()) return false;
        byte = stream[at++];
        return true;
    };
    const auto refill = [&](int& count) {
        unsigned int byte = 0;
        for (; count < 0; count += 8) {
            if (!next(byte)) return false;
            bits = (bits << 8) | byte;
        }
        return true;
    };
    if (!next(bits)) return false;
    int count = 8;
    for (long long i = 0; i < pixels;) {
        count -= split_bits;
        if (!refill(count)) return false;
        const int split = static_cast<int>(bits >> count) - 1;
        bits &= (1U << count) - 1;
        const long long block_end = std::min(i + rice.block, pixels);
        if (split < 0) {
            i = block_end;
        } else if (split == split_max) {
            for (; i < block_end; ++i) {
                unsigned int byte = 0;
                int k = sample_bits - count;
                for (k -= 8; k >= 0; k -= 8)
                    if (!next(byte)) return false;
                if (count > 0) {
                    if (!next(byte)) return false;
                    bits = byte & ((1U << count) - 1);
                } else {
                    bits = 0;
                }
            }
        } else {
            for (; i < block_end; ++i) {
                while (bits == 0) {
                    count += 8;
                    if (!next(bits)) return false;
                }
                const int significant = std::bit_width(bits);
                count = significant - 1;
                bits ^= 1U << count;
                count -= split;
                if (!refill(count)) return false;
                bits &= (1U << count) - 1;
            }
        }
    }
    return true;
}

void check_rice_streams(fitsfile* file, const TileBytes& tiles, const Tiling& tiling, const RiceParameters& rice) {
    std::vector<unsigned char> stream;
    for (std::size_t row = 0; row < tiles.lengths.size(); ++row) {
        if (tiles.lengths[row] == 0) continue;
        const auto [rows, columns] = tiling.tile_shape(static_cast<long long>(row));
        long long pixels = rows * columns;
        for (std::size_t axis = 2; axis < tiling.tiles.size(); ++axis) pixels *= tiling.tiles[axis];
        stream.resize(static_cast<std::size_t>(tiles.lengths[row]));
        int status = 0;
        fits_read_col(file, TBYTE, tiles.column, table_row(row), 1, tiles.lengths[row], nullptr, stream.data(), nullptr,
                      &status);
        if (status != 0 || !rice_stream_is_whole(stream, pixels, rice))
            throw ReadError(
                QStringLiteral("invalid compressed image: Rice tile %1 is damaged or cut short").arg(row + 1));
    }
}

// cfitsio's PLIO decoder takes the length of a tile's line list from the list's own header
// and reads that many words: a damaged header sends it far past the tile's buffer.
void check_plio_streams(fitsfile* file, const TileBytes& tiles) {
    constexpr int HEADER_WORDS = 7;
    std::vector<short> list;
    for (std::size_t row = 0; row < tiles.lengths.size(); ++row) {
        if (tiles.lengths[row] == 0) continue;
        list.resize(static_cast<std::size_t>(tiles.lengths[row]));
        int status = 0;
        fits_read_col(file, TSHORT, tiles.column, table_row(row), 1, tiles.lengths[row], nullptr, list.data(), nullptr,
                      &status);
        // As the decoder reads the header: a short list's length in word 2, a long one's in
        // words 4 and 5, and where its instructions start (1-based).
        bool whole = status == 0 && list.size() >= HEADER_WORDS;
        if (whole) {
            const bool long_list = list[2] > 0;
            const long long length = long_list ? (static_cast<long long>(list[4]) << 15) + list[3] : list[0];
            const long long first = long_list ? list[1] + 1 : 4;
            // An instruction may take the word after it.
            whole = first >= 1 && length >= 0 && length + 1 <= static_cast<long long>(list.size());
        }
        if (!whole)
            throw ReadError(
                QStringLiteral("invalid compressed image: PLIO tile %1 is damaged or cut short").arg(row + 1));
    }
}

// cfitsio inflates a GZIP tile into a buffer that it grows for as long as the stream asks,
// and a cut or damaged stream can ask without end: each stream is inflated here first, through
// a small scratch buffer, and must end within what the tile can hold.
void check_gzip_streams(fitsfile* file, const TileBytes& tiles, const Tiling& tiling) {
    constexpr std::size_t SCRATCH_BYTES = 1 << 16;
    std::vector<unsigned char> compressed;
    std::vector<unsigned char> scratch(SCRATCH_BYTES);
    for (std::size_t row = 0; row < tiles.lengths.size(); ++row) {
        if (tiles.lengths[row] == 0) continue;
        const auto [rows, columns] = tiling.tile_shape(static_cast<long long>(row));
        long long pixels = rows * columns;
        for (std::size_t axis = 2; axis < tiling.tiles.size(); ++axis) pixels *= tiling.tiles[axis];
        const auto most_bytes = static_cast<unsigned long long>(pixels) * sizeof(double);
        compressed.resize(static_cast<std::size_t>(tiles.lengths[row]));
        int status = 0;
        fits_read_col(file, TBYTE, tiles.column, table_row(row), 1, tiles.lengths[row], nullptr, compressed.data(),
                      nullptr, &status);
        z_stream stream{};
        stream.next_in = compressed.data();
        stream.avail_in = static_cast<uInt>(compressed.size());
        int result = status == 0 ? inflateInit2(&stream, 15 + 32) : Z_DATA_ERROR;
        while (result == Z_OK && stream.total_out <= most_bytes) {
            stream.next_out = scratch.data();
            stream.avail_out = static_cast<uInt>(scratch.size());
            result = inflate(&stream, Z_NO_FLUSH);
        }
        const bool inflated_whole = result == Z_STREAM_END && stream.total_out <= most_bytes;
        inflateEnd(&stream);
        if (!inflated_whole)
            throw ReadError(
                QStringLiteral("invalid compressed image: GZIP tile %1 is damaged or cut short").arg(row + 1));
    }
}

}  // namespace

void check_compression_keywords(const HeaderUnit& unit, std::int64_t file_size) {
    const HeaderCards& cards = unit.cards;
    const Algorithm algorithm = algorithm_of(cards);
    const long long zbitpix = required_integer(cards, QStringLiteral("ZBITPIX"));
    if (zbitpix != 8 && zbitpix != 16 && zbitpix != 32 && zbitpix != 64 && zbitpix != -32 && zbitpix != -64)
        throw invalid(QStringLiteral("ZBITPIX"), QStringLiteral("= %1 is no FITS pixel type").arg(zbitpix));
    const Tiling tiling = tiling_of(cards);
    check_algorithm(cards, algorithm, zbitpix, tiling);

    // The table of tiles: one row per tile, its bytes in the heap behind the rows.
    const long long row_bytes = required_integer(cards, QStringLiteral("NAXIS1"));
    const long long rows = required_integer(cards, QStringLiteral("NAXIS2"));
    const long long heap_bytes = cards.integer(QStringLiteral("PCOUNT")).value_or(0);
    require_range(QStringLiteral("NAXIS1"), row_bytes, 1, MAX_AXIS);
    require_range(QStringLiteral("NAXIS2"), rows, 1, MAX_AXIS);
    require_range(QStringLiteral("PCOUNT"), heap_bytes, 0, std::numeric_limits<long long>::max() / 4);
    const long long table_bytes = row_bytes * rows;
    if (unit.data_start + table_bytes + heap_bytes > file_size)
        throw IncompleteFileError(
            QStringLiteral("truncated file: the compressed image ends at byte %1, the file has %2 bytes")
                .arg(unit.data_start + table_bytes + heap_bytes)
                .arg(file_size));
    if (rows != tiling.tile_count())
        throw ReadError(QStringLiteral("invalid compressed image: %1 tiles announced, the table has %2 rows")
                            .arg(tiling.tile_count())
                            .arg(rows));
    const long long heap_start = cards.integer(QStringLiteral("THEAP")).value_or(table_bytes);
    require_range(QStringLiteral("THEAP"), heap_start, table_bytes, table_bytes + heap_bytes);
}

void check_compressed_tiles(fitsfile* file, const HeaderUnit& unit) {
    const HeaderCards& cards = unit.cards;
    const long long rows = required_integer(cards, QStringLiteral("NAXIS2"));
    const long long table_bytes = required_integer(cards, QStringLiteral("NAXIS1")) * rows;
    const long long heap_bytes = cards.integer(QStringLiteral("PCOUNT")).value_or(0);
    const long long heap_start = cards.integer(QStringLiteral("THEAP")).value_or(table_bytes);
    bool found_compressed_column = false;
    for (const char* name : TILE_COLUMNS) {
        int column = 0;
        int status = 0;
        fits_get_colnum(file, CASEINSEN, const_cast<char*>(name), &column, &status);
        if (status != 0) continue;
        const TileBytes tiles = tile_bytes(file, column, rows, heap_bytes - (heap_start - table_bytes));
        const Algorithm algorithm = algorithm_of(cards);
        if (name == TILE_COLUMNS[0]) {
            found_compressed_column = true;
            if (algorithm == Algorithm::hcompress) check_hcompress_streams(file, tiles, tiling_of(cards));
            if (algorithm == Algorithm::rice) check_rice_streams(file, tiles, tiling_of(cards), rice_parameters(cards));
            if (algorithm == Algorithm::plio) check_plio_streams(file, tiles);
        }
        // Tiles that another algorithm could not shrink are kept in GZIP_COMPRESSED_DATA.
        if ((name == TILE_COLUMNS[0] && algorithm == Algorithm::gzip) || name == TILE_COLUMNS[1])
            check_gzip_streams(file, tiles, tiling_of(cards));
    }
    if (!found_compressed_column)
        throw ReadError(QStringLiteral("invalid compressed image: no COMPRESSED_DATA column"));
}

}  // namespace nightloom
