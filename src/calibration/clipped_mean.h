#pragma once
// The per-pixel combination of calibration frames: a mean that leaves out what lies more than
// kappa standard deviations (told by the median absolute deviation) from the median (cosmic rays, satellites, a frame's passing glow),
// repeated until nothing more is left out.

#include <cstddef>
#include <vector>

namespace nightloom {

// values: count frames one after the other, each of pixels values (frame-major, as strips are
// read). Writes one clipped mean per pixel into out, in parallel over pixels.
void combine_clipped(const float* values, int count, std::size_t pixels, double kappa, float* out);

// The clipped mean of one pixel's values; scratch is reused between calls.
float clipped_mean(const float* values, std::size_t stride, int count, double kappa, std::vector<float>& scratch);

}  // namespace nightloom
