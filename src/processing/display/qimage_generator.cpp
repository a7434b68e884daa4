/*
 * Converts finished 16-bit results into 32-bit screen images and publishes them. Both stages share
 * make_screen_image and differ only in the live-data slot they fill, so the stack's picture and
 * the newest frame's never replace each other. The result itself passes through unchanged.
 */
#include "qimage_generator.h"

#include "core/trace.h"
#include "eight_bit.h"
#include "model/array_utils.h"
#include "model/live_data.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
}  // namespace

QImage make_screen_image(const Image& result) {
    const cv::Mat& data = result.data;
    if (data.depth() != CV_16U || result.colour_axis == ColourAxis::first)
        throw ProcessingError(QStringLiteral("The screen image needs a uint16 result in the output layout, got %1 %2")
                                  .arg(arrays::shape_text(data), arrays::dtype_name(data)));
    const cv::Mat samples = result.as_channels();
    QImage image(samples.cols, samples.rows, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null instead of throwing, so this has to come
    // before its rows are written.
    if (image.isNull()) throw ProcessingError(QStringLiteral("No memory for the screen image"));
    // A QRgb is stored as the bytes blue, green, red, alpha on the little-endian machines we run on.
    to_eight_bit_bgr(samples, image.bits(), static_cast<std::size_t>(image.bytesPerLine()), 4);
    return image;
}

ImagePtr QImageGenerator::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    // The image is complete before it is handed over: if the conversion throws, the previously
    // published one stays.
    _live_data.set_post_processor_result_qimage(std::make_shared<const QImage>(make_screen_image(*image)));
    return _trace.result(image);
}

ImagePtr LastFrameImageGenerator::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    _live_data.set_last_frame_qimage(std::make_shared<const QImage>(make_screen_image(*image)));
    return _trace.result(image);
}

}  // namespace nightloom
