/*
 * Turns uint16 samples into display bytes in blue, green, red order, for one row or a whole image.
 * The image function checks the formats and spreads the rows over threads; the row function checks
 * nothing, so its direct callers must keep to the same channel counts. Within a row, vector code
 * takes whole blocks of colour pixels and a scalar loop the rest, with equal results.
 */
#include "eight_bit.h"

#include <opencv2/core/hal/intrin.hpp>

#include <cstdint>

namespace nightloom {

void eight_bit_bgr_row(const std::uint16_t* in, int channels, int cols, unsigned char* row, int out_channels) {
    int i = 0;
#if CV_SIMD
    if (channels == 3) {
        // sample / 257 is the high half of sample * 0xFF01, shifted right by 8.
        const cv::v_uint16 factor = cv::vx_setall_u16(0xFF01);
        const cv::v_uint8 opaque = cv::vx_setall_u8(0xFF);
        constexpr int step = cv::v_uint8::nlanes;
        constexpr int half = cv::v_uint16::nlanes;
        for (; i + step <= cols; i += step) {
            cv::v_uint16 low[3], high[3];
            cv::v_load_deinterleave(in + 3 * i, low[0], low[1], low[2]);
            cv::v_load_deinterleave(in + 3 * (i + half), high[0], high[1], high[2]);
            cv::v_uint8 eight[3];
            // Exact at the steps too: 257 * 65281 = 16777217 has the high half 256, which gives 1,
            // while 256 gives 255 and so 0.
            for (int k = 0; k < 3; ++k)
                eight[k] = cv::v_pack(cv::v_mul_hi(low[k], factor) >> 8, cv::v_mul_hi(high[k], factor) >> 8);
            if (out_channels == 4)
                cv::v_store_interleave(row + 4 * i, eight[2], eight[1], eight[0], opaque);
            else
                cv::v_store_interleave(row + 3 * i, eight[2], eight[1], eight[0]);
        }
    }
#endif
    // Takes the columns left over from the last full block, and grey rows from their first column,
    // since i is still 0 for them.
    for (; i < cols; ++i) {
        const std::uint16_t* pixel = in + i * channels;
        std::uint8_t* target = row + i * out_channels;
        // The indices come out as 2, 1, 0 for colour and 0, 0, 0 for grey.
        target[0] = static_cast<std::uint8_t>(pixel[channels - 1] / 257);
        target[1] = static_cast<std::uint8_t>(pixel[channels > 1 ? 1 : 0] / 257);
        target[2] = static_cast<std::uint8_t>(pixel[0] / 257);
        if (out_channels == 4) target[3] = 0xFF;
    }
}

void to_eight_bit_bgr(const cv::Mat& samples, unsigned char* out, std::size_t out_step, int out_channels) {
    CV_Assert(samples.depth() == CV_16U && (samples.channels() == 1 || samples.channels() == 3) &&
              (out_channels == 3 || out_channels == 4));
    cv::parallel_for_(cv::Range(0, samples.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r)
            eight_bit_bgr_row(samples.ptr<std::uint16_t>(r), samples.channels(), samples.cols,
                              out + static_cast<std::size_t>(r) * out_step, out_channels);
    });
}

}  // namespace nightloom
