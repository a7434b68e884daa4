/*
 * Scales a 16-bit result down to an 8-bit RGB screen image and publishes it through DYNAMIC_DATA.
 * The stage hands its input image on as it came, so the screen copy is a side product of the
 * chain. Rows are converted in parallel, with SIMD for colour where OpenCV has it and a scalar
 * loop for the rest.
 */
#include "qimage_generator.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "model/data.h"

#include <opencv2/core/hal/intrin.hpp>

#include <cstdint>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
}  // namespace

QImage make_screen_image(const cv::Mat& data) {
    const bool colour = data.dims == 3 && data.size[2] == 3;
    // Colour must be a 3-dimensional array with 3 as its last size; a 2-D matrix with three
    // channels is refused here.
    if (data.depth() != CV_16U || !(colour || (data.dims == 2 && data.channels() == 1)))
        throw ProcessingError(QStringLiteral("The screen image needs a uint16 result in the output layout, got %1 %2")
                                  .arg(arrays::shape_text(data), arrays::dtype_name(data)));
    // A 3-dimensional cv::Mat has rows and cols of -1, so colour needs its 2-D three-channel form
    // before the sizes below are read.
    const cv::Mat samples = colour ? arrays::as_interleaved(data) : data;
    const int channels = colour ? 3 : 1;
    QImage image(samples.cols, samples.rows, QImage::Format_RGB32);
    if (image.isNull()) throw ProcessingError(QStringLiteral("No memory for the screen image"));
    // bits() may detach the image, so it is called once here and the worker threads share the raw
    // pointer, each writing its own rows.
    uchar* const bits = image.bits();
    const qsizetype bytes_per_line = image.bytesPerLine();
    // Every sample becomes sample / 257, which maps 0 … 65535 linearly onto 0 … 255.
    cv::parallel_for_(cv::Range(0, samples.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            const auto* in = samples.ptr<std::uint16_t>(r);
            auto* out = reinterpret_cast<QRgb*>(bits + r * bytes_per_line);
            int i = 0;
#if CV_SIMD
            if (channels == 3) {
                // sample / 257 is the high half of sample * 0xFF01, shifted right by 8; a QRgb
                // is stored as the bytes blue, green, red, alpha.
                const cv::v_uint16 factor = cv::vx_setall_u16(0xFF01);
                const cv::v_uint8 opaque = cv::vx_setall_u8(0xFF);
                constexpr int step = cv::v_uint8::nlanes;
                constexpr int half = cv::v_uint16::nlanes;
                auto* bytes = reinterpret_cast<std::uint8_t*>(out);
                for (; i + step <= samples.cols; i += step) {
                    cv::v_uint16 low[3], high[3];
                    cv::v_load_deinterleave(in + 3 * i, low[0], low[1], low[2]);
                    cv::v_load_deinterleave(in + 3 * (i + half), high[0], high[1], high[2]);
                    cv::v_uint8 eight[3];
                    // Sample 257 gives the product 16777217, high half 256, shifted to 1; sample
                    // 256 gives high half 255, shifted to 0, just as the division below does.
                    for (int k = 0; k < 3; ++k)
                        eight[k] = cv::v_pack(cv::v_mul_hi(low[k], factor) >> 8, cv::v_mul_hi(high[k], factor) >> 8);
                    cv::v_store_interleave(bytes + 4 * i, eight[2], eight[1], eight[0], opaque);
                }
            }
#endif
            // Continues at the i where the SIMD loop stopped, or does the whole row for grey,
            // whose one sample fills red, green and blue.
            for (; i < samples.cols; ++i) {
                const std::uint16_t* pixel = in + i * channels;
                const int red = pixel[0] / 257;
                const int green = pixel[channels > 1 ? 1 : 0] / 257;
                const int blue = pixel[channels > 1 ? 2 : 0] / 257;
                out[i] = qRgb(red, green, blue);
            }
        }
    });
    return image;
}

ImagePtr QImageGenerator::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    // A refused layout throws before the setter is reached, so this stage then publishes nothing.
    DYNAMIC_DATA.set_post_processor_result_qimage(std::make_shared<const QImage>(make_screen_image(image->data)));
    return _trace.result(image);
}

}  // namespace nightloom
