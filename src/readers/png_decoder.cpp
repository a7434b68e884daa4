// libpng reports errors through a long jump; the functions that set the jump point hold no
// object with a destructor, so that nothing of C++ is skipped.

#include "png_decoder.h"

#include "readers.h"

#include "model/array_utils.h"

#include <png.h>

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace nightloom {

namespace {

// State that libpng's callbacks share with the decoder. They reach it through a plain pointer, so
// it must stay at one address until the decoder is destroyed.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const QByteArray* bytes = nullptr;
    std::size_t position = 0;
    char error[256] = {};
    bool damaged_pixels = false;  // a recoverable error in the image data
};

// libpng asks for exact counts, so a short remainder is an error, not a partial read. png_error
// does not return, which keeps the copy within the bytes.
void read_bytes(png_structp png, png_bytep out, png_size_t count) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->position + count > static_cast<std::size_t>(reader->bytes->size())) png_error(png, "file cut short");
    std::memcpy(out, reader->bytes->constData() + reader->position, count);
    reader->position += count;
}

// Must not return to libpng: the jump lands in whichever of read_header and read_rows set its
// point last, and that function returns false.
void on_error(png_structp png, png_const_charp message) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(reader->error, sizeof reader->error, "%s", message);
    png_longjmp(png, 1);
}

// Recoverable errors arrive here as warnings, beside those about ancillary chunks (a colour
// profile, text) that leave the pixels alone: only the ones about the image data count.
void on_warning(png_structp png, png_const_charp message) {
    auto* reader = static_cast<Reader*>(png_get_error_ptr(png));
    const char* about_pixels[] = {"image data", "compressed data", "IDAT", "palette index"};
    for (const char* part : about_pixels)
        if (std::strstr(message, part) != nullptr && !reader->damaged_pixels) {
            // The first message about the pixels is kept and decoding goes on; decode_png looks at
            // the flag after the rows are read. A later fatal error overwrites the text.
            reader->damaged_pixels = true;
            std::snprintf(reader->error, sizeof reader->error, "%s", message);
        }
}

struct Header {
    png_uint_32 columns = 0, rows = 0;
    int depth = 0, colour_type = 0;
    int palette_size = 0;
    // Points into libpng's info struct, so it is valid only until ReaderGuard destroys that.
    png_colorp palette = nullptr;
};

bool read_header(Reader& reader, Header& header) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_info(reader.png, reader.info);
    png_get_IHDR(reader.png, reader.info, &header.columns, &header.rows, &header.depth, &header.colour_type, nullptr,
                 nullptr, nullptr);
    if (header.colour_type == PNG_COLOR_TYPE_PALETTE) {
        png_get_PLTE(reader.png, reader.info, &header.palette, &header.palette_size);
        // Indices, one byte each, mapped here so that every one can be checked.
        png_set_packing(reader.png);
    } else {
        // 1-bit grey becomes 0 or 255. With alpha stripped, grey ends as one channel and colour as
        // three.
        png_set_expand_gray_1_2_4_to_8(reader.png);
        png_set_strip_alpha(reader.png);
        // PNG stores 16-bit samples high byte first: 01 02 means 258, which a little-endian
        // machine would read as 513.
        if (header.depth == 16 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) png_set_swap(reader.png);
    }
    png_set_interlace_handling(reader.png);
    // Must follow the last transformation: from here on the channel count, bit depth and row size
    // describe the rows as delivered, and decode_png sizes its image by them.
    png_read_update_info(reader.png, reader.info);
    return true;
}

bool read_rows(Reader& reader, std::vector<png_bytep>& rows) {
    // Set anew, since the jump point of read_header became invalid when that function returned.
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_image(reader.png, rows.data());
    // Reads on to the end chunk, so that damage behind the last row is noticed too.
    png_read_end(reader.png, nullptr);
    return true;
}

class ReaderGuard {
public:
    explicit ReaderGuard(Reader& reader) : _reader(reader) {}
    ~ReaderGuard() { png_destroy_read_struct(&_reader.png, &_reader.info, nullptr); }
    ReaderGuard(const ReaderGuard&) = delete;
    ReaderGuard& operator=(const ReaderGuard&) = delete;

private:
    // A reference, so that the info struct, created after the guard, is freed as well.
    Reader& _reader;
};

ReadError broken(const Reader& reader) {
    return ReadError(QStringLiteral("damaged PNG file: %1").arg(QString::fromLatin1(reader.error)));
}

cv::Mat colours_of(const cv::Mat& indices, const Header& header, const Reader& reader) {
    cv::Mat rgb(indices.rows, indices.cols, CV_8UC3);
    for (int row = 0; row < indices.rows; ++row) {
        const unsigned char* index = indices.ptr<unsigned char>(row);
        unsigned char* out = rgb.ptr<unsigned char>(row);
        for (int column = 0; column < indices.cols; ++column, out += 3) {
            if (index[column] >= header.palette_size) {
                // A copy, just to carry the message; the guard still frees the one set of libpng
                // structs. Positions count from 1, so the top-left pixel is row 1, column 1.
                Reader failed = reader;
                std::snprintf(failed.error, sizeof failed.error,
                              "palette index %d at row %d, column %d is beyond the %d colours of the palette",
                              index[column], row + 1, column + 1, header.palette_size);
                throw broken(failed);
            }
            const png_color& colour = header.palette[index[column]];
            out[0] = colour.red;
            out[1] = colour.green;
            out[2] = colour.blue;
        }
    }
    return rgb;
}

}  // namespace

cv::Mat decode_png(const QByteArray& bytes) {
    Reader reader;
    reader.bytes = &bytes;
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, on_error, on_warning);
    if (reader.png == nullptr) throw ReadError(QStringLiteral("cannot start the PNG decoder"));
    const ReaderGuard guard(reader);
    reader.info = png_create_info_struct(reader.png);
    if (reader.info == nullptr) throw ReadError(QStringLiteral("cannot start the PNG decoder"));
    png_set_read_fn(reader.png, &reader, read_bytes);
    Header header;
    if (!read_header(reader, header)) throw broken(reader);
    const int channels = png_get_channels(reader.png, reader.info);
    const int depth = png_get_bit_depth(reader.png, reader.info) == 16 ? CV_16U : CV_8U;
    if (channels != 1 && channels != 3)
        throw ReadError(QStringLiteral("unsupported PNG file: %1 channels after decoding").arg(channels));
    cv::Mat image(static_cast<int>(header.rows), static_cast<int>(header.columns), CV_MAKETYPE(depth, channels));
    // libpng writes this many bytes through each row pointer, so the image's rows must match
    // exactly: 100 columns of 16-bit colour take 600 bytes.
    if (png_get_rowbytes(reader.png, reader.info) != image.step[0])
        throw ReadError(QStringLiteral("unsupported PNG file: unexpected row size"));
    std::vector<png_bytep> rows(image.rows);
    for (int row = 0; row < image.rows; ++row) rows[static_cast<std::size_t>(row)] = image.ptr(row);
    // read_rows can return true for damaged pixels, since warnings do not jump.
    if (!read_rows(reader, rows) || reader.damaged_pixels) throw broken(reader);
    if (header.colour_type == PNG_COLOR_TYPE_PALETTE) image = colours_of(image, header, reader);
    return image.channels() == 1 ? image : arrays::from_interleaved(image);
}

}  // namespace nightloom
