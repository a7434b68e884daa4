/*
 * Clips pixel values and drops their fractions to get unsigned 16-bit, interleaving the channels
 * in the same pass. The stage splits its image into colour planes, converts their rows in
 * parallel, then replaces the image's data. Stage and free function share one row routine, so both
 * round and clip alike.
 */
#include "convert_for_output.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "processing/enhancement/auto_stretch.h"

#include <opencv2/core/hal/intrin.hpp>

#include <cstdint>
#include <type_traits>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

template <typename T>
std::uint16_t to_16_bits(T v) {
    // Written so that NaN fails the first test and lands on 0.
    v = v > 0 ? v : T(0);
    // Infinity and anything above the top end at 65535, so the cast below stays in range: 65535.9
    // gives 65535, 0.9 gives 0.
    v = v < T(65535) ? v : T(65535);
    return static_cast<std::uint16_t>(v);
}

template <typename T>
void row_to_sixteen_bits(const T* const* channels, int channel_count, int cols, std::uint16_t* out) {
    int i = 0;
#if CV_SIMD
    // Only three float channels take the vector path; otherwise i stays 0 and the scalar loop
    // converts the whole row.
    if constexpr (std::is_same_v<T, float>) {
        if (channel_count == 3) {
            const cv::v_float32 zero = cv::vx_setzero_f32(), top = cv::vx_setall_f32(65535.f);
            // Clips before the truncation to int, which is not dependable for floats beyond the
            // int range; NaN fails the first comparison and becomes 0.
            const auto to_16 = [&](const float* p) {
                cv::v_float32 v = cv::vx_load(p);
                v = cv::v_select(v > zero, v, zero);
                return cv::v_select(v < top, v, top);
            };
            // One 16-bit vector takes two float vectors: with 8 lanes, a row of 21 pixels gets two
            // vector steps and leaves 5 to the scalar loop.
            constexpr int step = cv::v_uint16::nlanes;
            for (; i + step <= cols; i += step) {
                cv::v_uint16 c[3];
                for (int k = 0; k < 3; ++k)
                    c[k] = cv::v_pack_u(cv::v_trunc(to_16(channels[k] + i)),
                                        cv::v_trunc(to_16(channels[k] + i + step / 2)));
                cv::v_store_interleave(out + 3 * i, c[0], c[1], c[2]);
            }
        }
    }
#endif
    for (int k = 0; k < channel_count; ++k)
        for (int j = i; j < cols; ++j) out[j * channel_count + k] = to_16_bits(channels[k][j]);
}

// Moves the colour axis last and converts in the same pass: the planes are read once and the
// interleaved result written once.
template <typename T>
void convert(const std::vector<cv::Mat>& planes, cv::Mat& interleaved) {
    const int channels = static_cast<int>(planes.size());
    cv::parallel_for_(cv::Range(0, planes[0].rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) {
            // Room for three planes at most; each output row is written by one task alone, so no
            // locking is needed.
            const T* in[3] = {};
            for (int k = 0; k < channels; ++k) in[k] = planes[k].ptr<T>(r);
            row_to_sixteen_bits(in, channels, planes[0].cols, interleaved.ptr<std::uint16_t>(r));
        }
    });
}
}  // namespace

void to_sixteen_bits(const float* const* channels, int channel_count, int cols, std::uint16_t* out) {
    row_to_sixteen_bits(channels, channel_count, cols, out);
}

ImagePtr ConvertForOutput::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    image->set_color_axis_as(ColourAxis::first);
    cv::Mat source = image->data;
    // Doubles keep their precision; every other depth becomes float, so the branches below meet
    // just these two.
    if (source.depth() != CV_32F && source.depth() != CV_64F) source.convertTo(source, CV_32F);
    const std::vector<cv::Mat> planes = channel_planes(source, image->colour_axis);
    cv::Mat interleaved(planes[0].rows, planes[0].cols, CV_16UC(static_cast<int>(planes.size())));
    if (source.depth() == CV_32F)
        convert<float>(planes, interleaved);
    else
        convert<double>(planes, interleaved);
    // A single plane is already rows by columns, so its axis setting needs no change.
    if (planes.size() == 1) {
        image->data = interleaved;
    } else {
        image->data = arrays::from_interleaved(interleaved);
        image->colour_axis = ColourAxis::last;
    }
    return _trace.result(image);
}

}  // namespace nightloom
