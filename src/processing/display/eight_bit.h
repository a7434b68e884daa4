#pragma once
// 16-bit output samples as bytes: every sample becomes sample / 257, which maps 0 … 65535
// linearly onto 0 … 255 (65535 gives 255, 256 gives 0).

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>

namespace nightloom {

// One row of it: cols pixels of 1 or 3 interleaved uint16 channels into out_channels bytes each.
void eight_bit_bgr_row(const std::uint16_t* samples, int channels, int cols, unsigned char* row, int out_channels);

// samples: uint16, grey or red-green-blue interleaved. Writes each pixel as the bytes blue,
// green, red (a grey sample three times), followed by an opaque 255 when out_channels is 4 (the
// byte order of a 32-bit QRgb), into rows of out_step bytes starting at out.
void to_eight_bit_bgr(const cv::Mat& samples, unsigned char* out, std::size_t out_step, int out_channels);

}  // namespace nightloom
