/*
 * Turns the bytes of a TIFF file into an OpenCV matrix by one of two routes chosen from the file's
 * tags. decode_tiff opens the bytes through libtiff, layout_of sums up the tags, and the depth it
 * finds decides: samples that can be taken as stored are copied strip by strip or tile by tile,
 * the rest goes through libtiff's RGBA conversion. Both routes use first_error of the shared
 * TiffMemoryFile as a failure flag as well as message text, so it has to be empty before pixels
 * are read.
 */
#include "tiff_decoder.h"

#include "readers.h"
#include "tiff_memory_file.h"

#include "model/array_utils.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace nightloom {

namespace {

// Width and height stay 0 when their tags are missing, which decode_tiff refuses. A depth of -1
// selects the RGBA route.
struct Layout {
    std::uint32_t columns = 0, rows = 0;
    std::uint16_t samples = 1, bits = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK,
                  planar = PLANARCONFIG_CONTIG;
    int depth = -1;    // of the samples as stored, when they can be taken as they are
    int channels = 1;  // delivered: 1 grey, 3 colour
};

// Four pairs can be copied byte for byte. Any other, such as 1-bit or signed 16-bit, gives -1 and
// so the RGBA route, which in turn refuses more than 8 bits.
int depth_of(std::uint16_t bits, std::uint16_t format) {
    if (format == SAMPLEFORMAT_UINT && bits == 8) return CV_8U;
    if (format == SAMPLEFORMAT_UINT && bits == 16) return CV_16U;
    if (format == SAMPLEFORMAT_IEEEFP && bits == 32) return CV_32F;
    if (format == SAMPLEFORMAT_IEEEFP && bits == 64) return CV_64F;
    return -1;
}

// Has to run before block sizes are asked for or pixels are read: it may switch libtiff's JPEG
// output to RGB, which changes the size and meaning of the decoded samples.
Layout layout_of(TIFF* tiff) {
    Layout layout;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.columns);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.rows);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &layout.planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        layout.photometric = layout.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    // JPEG-compressed colour is stored as YCbCr; libjpeg turns it back into RGB.
    if (layout.photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG &&
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        layout.photometric = PHOTOMETRIC_RGB;
    // Extra samples are accepted: grey with alpha has 2 samples and delivers 1 channel, RGB with
    // alpha has 4 and delivers 3. Palette, CMYK and white-is-zero images meet neither test, so
    // their depth stays -1.
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK && layout.samples >= 1;
    const bool colour = layout.photometric == PHOTOMETRIC_RGB && layout.samples >= 3;
    if (grey || colour) layout.depth = depth_of(layout.bits, layout.format);
    layout.channels = colour ? 3 : 1;
    return layout;
}

ReadError damaged(const TiffMemoryFile& file, const QString& what) {
    return ReadError(QStringLiteral("damaged TIFF file: %1%2")
                         .arg(what, file.first_error.isEmpty() ? QString() : QStringLiteral(": ") + file.first_error));
}

// The samples of one strip or tile, decoded, copied into the image: a block of block_rows x
// block_columns pixels at (top, left), holding every sample of a pixel (chunky) or one plane.
struct Block {
    // The nominal block size, kept even at the right and bottom edges, where a block may reach
    // past the image.
    int top, left, rows, columns;
    int plane;  // -1: every sample, interleaved
};

// Clips the block to the image: a tile 256 wide at left 768 of a 1000-column image has 232 visible
// columns.
void copy_block(const Layout& layout, const std::vector<unsigned char>& decoded, const Block& block, cv::Mat& image) {
    const std::size_t sample_bytes = CV_ELEM_SIZE1(layout.depth);
    const int samples_in_block = block.plane < 0 ? layout.samples : 1;
    const std::size_t pixel_bytes = sample_bytes * static_cast<std::size_t>(samples_in_block);
    const int visible_rows = std::min(block.rows, image.rows - block.top);
    const int visible_columns = std::min(block.columns, image.cols - block.left);
    for (int row = 0; row < visible_rows; ++row) {
        // Rows in the buffer are a full block width apart, not a visible width, because tiles at
        // the right edge are padded.
        const unsigned char* in = decoded.data() + static_cast<std::size_t>(row) * block.columns * pixel_bytes;
        unsigned char* out = image.ptr<unsigned char>(block.top + row) + block.left * image.elemSize();
        // A whole row can go in one copy only when the block's pixels hold exactly the delivered
        // channels, as with plain grey or interleaved RGB.
        if (block.plane < 0 && samples_in_block == layout.channels) {
            std::memcpy(out, in, static_cast<std::size_t>(visible_columns) * pixel_bytes);
            continue;
        }
        // Either one plane goes to its own channel, or the leading samples of each pixel are taken
        // and the extras passed over. With 16-bit colour, plane 2 lands 4 bytes into each 6-byte
        // pixel; interleaved RGBA copies 3 of its 4 samples.
        const int first = std::max(block.plane, 0);
        const int count = block.plane < 0 ? layout.channels : 1;
        for (int column = 0; column < visible_columns; ++column)
            std::memcpy(out + column * image.elemSize() + first * sample_bytes, in + column * pixel_bytes,
                        count * sample_bytes);
    }
}

// Needs a depth of 0 or more and a size that is not zero. The new matrix starts with undefined
// contents, so it is returned only after each block has been checked and copied.
cv::Mat read_samples(TIFF* tiff, TiffMemoryFile& file, const Layout& layout) {
    cv::Mat image(static_cast<int>(layout.rows), static_cast<int>(layout.columns),
                  CV_MAKETYPE(layout.depth, layout.channels));
    const bool tiled = TIFFIsTiled(tiff);
    std::uint32_t block_columns = layout.columns, block_rows = layout.rows;
    if (tiled) {
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &block_columns);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &block_rows);
    } else {
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &block_rows);
        // The default for a missing RowsPerStrip is the largest 32-bit number, meaning one strip
        // for the whole image; the clamp turns it into the image height, and a stored 0 into 1.
        block_rows = std::clamp<std::uint32_t>(block_rows, 1, layout.rows);
    }
    if (block_columns == 0 || block_rows == 0) throw damaged(file, QStringLiteral("tiles of no size"));
    // A tile far larger than the image would only be allocated for nothing.
    const double block_pixels = static_cast<double>(block_columns) * block_rows;
    // The fixed allowance of 1,048,576 pixels lets a tiny image keep an ordinary tile of 256 x
    // 256. The products are taken in double so that they cannot wrap at 32 bits.
    if (block_pixels > 4.0 * layout.columns * layout.rows + (1 << 20))
        throw damaged(file, QStringLiteral("tiles of %1 x %2 pixels").arg(block_columns).arg(block_rows));
    // With one sample per pixel both planar arrangements are the same, so it counts as interleaved
    // and gets the faster row copy.
    const bool separate = layout.planar == PLANARCONFIG_SEPARATE && layout.samples > 1;
    // Planes past the delivered channels, such as alpha, are not decoded at all.
    const int planes = separate ? std::min<int>(layout.channels, layout.samples) : 1;
    const tmsize_t block_bytes = tiled ? TIFFTileSize(tiff) : TIFFStripSize(tiff);
    if (block_bytes <= 0) throw damaged(file, QStringLiteral("no strip size"));
    std::vector<unsigned char> decoded(static_cast<std::size_t>(block_bytes));
    // Rounded up so that a partial block at the edge counts: 1000 columns in tiles of 256 give
    // 1255 / 256, that is 4.
    const std::uint32_t across = (layout.columns + block_columns - 1) / block_columns;
    const std::uint32_t down = (layout.rows + block_rows - 1) / block_rows;
    const std::size_t pixel_bytes = CV_ELEM_SIZE1(layout.depth) * (separate ? 1 : layout.samples);
    for (int plane = 0; plane < planes; ++plane)
        for (std::uint32_t y = 0; y < down; ++y)
            for (std::uint32_t x = 0; x < across; ++x) {
                const Block block{static_cast<int>(y * block_rows), static_cast<int>(x * block_columns),
                                  static_cast<int>(block_rows), static_cast<int>(block_columns), separate ? plane : -1};
                // Both calls take pixel positions, not block counts, and the plane matters only
                // when planes are stored separately.
                const std::uint32_t number =
                    tiled
                        ? TIFFComputeTile(tiff, x * block_columns, y * block_rows, 0, static_cast<std::uint16_t>(plane))
                        : TIFFComputeStrip(tiff, y * block_rows, static_cast<std::uint16_t>(plane));
                const tmsize_t read = tiled ? TIFFReadEncodedTile(tiff, number, decoded.data(), block_bytes)
                                            : TIFFReadEncodedStrip(tiff, number, decoded.data(), block_bytes);
                // The last strip may be short: it needs only the rows that are left.
                const std::size_t rows_needed =
                    tiled ? block_rows : std::min<std::uint32_t>(block_rows, layout.rows - y * block_rows);
                // For 16-bit RGB, 1000 columns wide with 100 rows left in the last strip, this is
                // 100 x 1000 x 6 = 600,000 bytes.
                const std::size_t needed = rows_needed * block_columns * pixel_bytes;
                // The buffer is reused, so after a short read it would still hold samples of the
                // block before. A recorded error counts even when enough bytes came back.
                if (read < 0 || static_cast<std::size_t>(read) < needed || !file.first_error.isEmpty())
                    throw damaged(file, QStringLiteral("%1 %2 does not decode")
                                            .arg(tiled ? QStringLiteral("tile") : QStringLiteral("strip"))
                                            .arg(number + 1));
                copy_block(layout, decoded, block, image);
            }
    return image;
}

// libtiff's RGBA interface for what has no samples to take as they are: it converts palettes,
// bit depths below 8, CMYK and the rest, and with stop-on-error it tells when a strip fails.
cv::Mat read_as_rgba(TIFF* tiff, TiffMemoryFile& file, const Layout& layout) {
    char reason[1024] = {};
    // More than 8 bits is refused because the RGBA interface would cut the samples down to 8. In
    // that case TIFFRGBAImageOK is not called and the message carries no reason.
    if (layout.bits > 8 || !TIFFRGBAImageOK(tiff, reason))
        throw ReadError(QStringLiteral("unsupported TIFF file: %1 bits per sample, sample format %2, photometric %3%4")
                            .arg(layout.bits)
                            .arg(layout.format)
                            .arg(layout.photometric)
                            .arg(reason[0] ? QStringLiteral(" (%1)").arg(QString::fromLatin1(reason)) : QString()));
    // A matrix that allocates its own memory has no gaps between rows, so libtiff can fill it as
    // one raster.
    cv::Mat rgba(static_cast<int>(layout.rows), static_cast<int>(layout.columns), CV_8UC4);
    if (!TIFFReadRGBAImageOriented(tiff, layout.columns, layout.rows, rgba.ptr<std::uint32_t>(), ORIENTATION_TOPLEFT,
                                   1) ||
        !file.first_error.isEmpty())
        throw damaged(file, QStringLiteral("the image does not decode"));
    // Each pixel is A, B, G, R from the highest byte down: R first in memory.
    const bool grey = layout.photometric == PHOTOMETRIC_MINISBLACK || layout.photometric == PHOTOMETRIC_MINISWHITE;
    cv::Mat result;
    // The converted R, G and B are equal in a grey image, so the first channel is enough.
    if (grey) {
        cv::extractChannel(rgba, result, 0);
        return result;
    }
    result.create(rgba.rows, rgba.cols, CV_8UC3);
    // Pairs of source and target channel: 0 to 0, 1 to 1, 2 to 2. Alpha, channel 3, is in no pair
    // and drops out.
    const int drop_alpha[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&rgba, 1, &result, 1, drop_alpha, 3);
    return result;
}

}  // namespace

cv::Mat decode_tiff(const QByteArray& bytes) {
    // Declared before the handle so that it is destroyed after it: libtiff uses this struct until
    // the file is closed.
    TiffMemoryFile file{bytes, 0, QString()};
    const TiffHandle tiff = open_tiff_in_memory(file);
    if (!tiff) throw damaged(file, QStringLiteral("unreadable directory"));
    const Layout layout = layout_of(tiff.get());
    if (layout.columns == 0 || layout.rows == 0) throw ReadError(QStringLiteral("invalid TIFF file: no image size"));
    // Whatever libtiff found to mend while reading the directory is no damage to the pixels.
    file.first_error.clear();
    const cv::Mat image =
        layout.depth >= 0 ? read_samples(tiff.get(), file, layout) : read_as_rgba(tiff.get(), file, layout);
    return image.channels() == 1 ? image : arrays::from_interleaved(image);
}

}  // namespace nightloom
