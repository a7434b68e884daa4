#include "convert_for_output.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "processing/auto_stretch.h"

#include <cstdint>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

template <typename T>
std::uint16_t to_16_bits(T v) {
    // Written so that NaN fails the first test and lands on 0.
    v = v > 0 ? v : T(0);
    // Clipping has to precede the cast, because converting an out-of-range floating value to an
    // integer is undefined. 70000 becomes 65535 and 12.9 becomes 12.
    v = v < T(65535) ? v : T(65535);
    return static_cast<std::uint16_t>(v);
}

// Moves the colour axis last and converts in the same pass: the planes are read once and the
// interleaved result written once.
template <typename T>
void convert(const std::vector<cv::Mat>& planes, cv::Mat& interleaved) {
    const int channels = static_cast<int>(planes.size());
    cv::parallel_for_(cv::Range(0, planes[0].rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            auto* out = interleaved.ptr<std::uint16_t>(r);
            for (int k = 0; k < channels; ++k) {
                const T* in = planes[k].ptr<T>(r);
                for (int i = 0; i < planes[k].cols; ++i) out[i * channels + k] = to_16_bits(in[i]);
            }
        }
    });
}
}  // namespace

ImagePtr ConvertForOutput::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    // channel_planes throws on colour-last data, so the colour axis has to move to the front
    // first.
    if (image->data.dims == 3 && image->data.size[2] == 3) image->set_color_axis_as(0);
    cv::Mat source = image->data;
    // Double data keeps its precision and is converted by its own instantiation; other types go
    // through float.
    if (source.depth() != CV_32F && source.depth() != CV_64F) source.convertTo(source, CV_32F);
    const std::vector<cv::Mat> planes = channel_planes(source);
    // A separate buffer is needed because the planes still view the source pixels while the output
    // is written.
    cv::Mat interleaved(planes[0].rows, planes[0].cols, CV_16UC(static_cast<int>(planes.size())));
    if (source.depth() == CV_32F) convert<float>(planes, interleaved);
    else convert<double>(planes, interleaved);
    image->data = planes.size() == 1 ? interleaved : arrays::from_interleaved(interleaved);
    return _trace.result(image);
}

}  // namespace nightloom
