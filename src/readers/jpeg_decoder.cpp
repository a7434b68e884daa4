// libjpeg reports trouble through its error manager: errors end the decoding, warnings (most of
// them corrupt data) let it go on. Both jump back here and fail the read, except the warnings
// about metadata the pixels do not depend on. The jumps skip only libjpeg's own C frames: the
// functions that set the jump point hold no object with a destructor.

#include "jpeg_decoder.h"

#include "readers.h"

#include "model/array_utils.h"

#include <jerror.h>
#include <jpeglib.h>
#include <cstdio>

#include <algorithm>
#include <csetjmp>
#include <limits>

namespace nightloom {

namespace {

// Far above any camera's progressive file (about ten scans): a crafted file can hold
// thousands, each one a pass over the whole image.
constexpr int MAX_SCANS = 200;

struct DecoderErrors {
    jpeg_error_mgr manager;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

DecoderErrors& errors_of(j_common_ptr decoder) { return *reinterpret_cast<DecoderErrors*>(decoder->err); }

[[noreturn]] void fail(j_common_ptr decoder) {
    DecoderErrors& errors = errors_of(decoder);
    (*decoder->err->format_message)(decoder, errors.message);
    std::longjmp(errors.jump, 1);
}

bool harmless_warning(int code) {
    return code == JWRN_ADOBE_XFORM || code == JWRN_JFIF_MAJOR || code == JWRN_BOGUS_ICC;
}

void on_message(j_common_ptr decoder, int level) {
    // Levels 0 and above are trace messages.
    if (level < 0 && !harmless_warning(decoder->err->msg_code)) fail(decoder);
}

void on_progress(j_common_ptr decoder) {
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(decoder);
    if (decompressor->input_scan_number > MAX_SCANS) {
        std::snprintf(errors_of(decoder).message, JMSG_LENGTH_MAX, "more than %d scans", MAX_SCANS);
        std::longjmp(errors_of(decoder).jump, 1);
    }
}

struct Decoder {
    jpeg_decompress_struct info;
    DecoderErrors errors;
};

bool read_header(Decoder& decoder, const QByteArray& bytes, long memory_limit) {
    if (setjmp(decoder.errors.jump)) return false;
    jpeg_create_decompress(&decoder.info);
    decoder.info.mem->max_memory_to_use = memory_limit;
    decoder.info.progress = &decoder.errors.progress;
    jpeg_mem_src(&decoder.info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&decoder.info, TRUE);
    return true;
}

bool read_pixels(Decoder& decoder, unsigned char* pixels, std::size_t row_bytes) {
    if (setjmp(decoder.errors.jump)) return false;
    jpeg_start_decompress(&decoder.info);
    while (decoder.info.output_scanline < decoder.info.output_height) {
        unsigned char* row = pixels + decoder.info.output_scanline * row_bytes;
        jpeg_read_scanlines(&decoder.info, &row, 1);
    }
    jpeg_finish_decompress(&decoder.info);
    return true;
}

// A Huffman-coded scan spends at least one bit on each 8 x 8 block of every component it
// holds: a file smaller than that for its smallest component is no such image.
void check_plausible_size(const jpeg_decompress_struct& info, std::int64_t file_bytes) {
    if (info.arith_code) return;
    long double fewest_blocks = std::numeric_limits<long double>::max();
    for (int c = 0; c < info.num_components; ++c)
        fewest_blocks = std::min(fewest_blocks, static_cast<long double>(info.comp_info[c].width_in_blocks) *
                                                    info.comp_info[c].height_in_blocks);
    if (fewest_blocks / 8 > file_bytes)
        throw ReadError(QStringLiteral("corrupt JPEG file: %1 bytes cannot hold an image of %2 x %3 pixels")
                            .arg(file_bytes)
                            .arg(info.image_width)
                            .arg(info.image_height));
}

// Adobe's inverted CMYK, as OpenCV converts it.
cv::Mat rgb_from_cmyk(const cv::Mat& cmyk) {
    cv::Mat rgb(cmyk.rows, cmyk.cols, CV_8UC3);
    for (int row = 0; row < cmyk.rows; ++row) {
        const unsigned char* in = cmyk.ptr<unsigned char>(row);
        unsigned char* out = rgb.ptr<unsigned char>(row);
        for (int column = 0; column < cmyk.cols; ++column, in += 4, out += 3) {
            const int black = in[3];
            for (int c = 0; c < 3; ++c) out[c] = static_cast<unsigned char>(black - (((255 - in[c]) * black) >> 8));
        }
    }
    return rgb;
}

class DecoderGuard {
public:
    explicit DecoderGuard(Decoder& decoder) : _decoder(decoder) {}
    ~DecoderGuard() { jpeg_destroy_decompress(&_decoder.info); }
    DecoderGuard(const DecoderGuard&) = delete;
    DecoderGuard& operator=(const DecoderGuard&) = delete;

private:
    Decoder& _decoder;
};

ReadError corrupt(const Decoder& decoder) {
    return ReadError(QStringLiteral("corrupt JPEG file: %1").arg(QString::fromLatin1(decoder.errors.message)));
}

}  // namespace

cv::Mat decode_jpeg(const QByteArray& bytes, const MemoryBudget& budget) {
    Decoder decoder{};
    decoder.info.err = jpeg_std_error(&decoder.errors.manager);
    decoder.errors.manager.error_exit = fail;
    decoder.errors.manager.emit_message = on_message;
    decoder.errors.progress.progress_monitor = on_progress;
    // 0 leaves libjpeg without a limit.
    const long memory_limit =
        static_cast<long>(std::clamp<std::int64_t>(budget.bytes, 0, std::numeric_limits<long>::max()));
    // jpeg_create_decompress has run once read_header gets past its jump point.
    const bool header_read = read_header(decoder, bytes, memory_limit);
    const DecoderGuard guard(decoder);
    if (!header_read) throw corrupt(decoder);
    check_plausible_size(decoder.info, bytes.size());
    check_decoded_size(decoder.info.image_width, decoder.info.image_height, decoder.info.num_components, 1, budget,
                       decoder.info.num_components > 1);

    const bool cmyk = decoder.info.jpeg_color_space == JCS_CMYK || decoder.info.jpeg_color_space == JCS_YCCK;
    decoder.info.out_color_space = decoder.info.num_components == 1 ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    const int channels = decoder.info.out_color_space == JCS_GRAYSCALE ? 1 : cmyk ? 4 : 3;
    // Pages are committed as rows are decoded: a file whose data stops early never fills this.
    cv::Mat pixels(static_cast<int>(decoder.info.image_height), static_cast<int>(decoder.info.image_width),
                   CV_MAKETYPE(CV_8U, channels));
    if (!read_pixels(decoder, pixels.data, pixels.step[0])) throw corrupt(decoder);
    if (cmyk) pixels = rgb_from_cmyk(pixels);
    return channels == 1 ? pixels : arrays::from_interleaved(pixels);
}

}  // namespace nightloom
