#pragma once
// The warp between frames of a session. Each output pixel takes the mean, over its own pixel's
// area, of a picture of the source that is linear within each source pixel, its slopes cut back
// wherever they would dip below the pixel's four neighbours. A bicubic kernel's negative lobes
// dig a dark ring beside every sharp star, and clipping its result to the surrounding pixels
// gives an undersampled star light it never had; this picture does neither: it never falls
// below its neighbours, and the areas that a shift carries tile the source, so each star keeps
// its light exactly. On smooth ground it is as sharp as the bicubic kernel.

#include <opencv2/core.hpp>

namespace stelmatch::detail {

// How many pixels the kernel computes at once: one by one (its edges, and a double source),
// four with the vector unit every build has, eight with AVX2 where the processor has it. All
// give the same values, bit for bit.
enum class VectorUnit { none, four_lanes, avx2 };
VectorUnit best_vector_unit();

// Whether the kernel takes this source (float or double, small enough for its fixed-point
// coordinates) and output-to-source map (no more than a few times enlarging or shrinking).
bool suits_bounded_kernel(const cv::Mat& data, const cv::Matx23d& map);

// data (suits_bounded_kernel) warped into warped (data's type, the target's size); taps beyond
// the source's edges count as fill.
void warp_bounded(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, double fill,
                  VectorUnit unit = best_vector_unit());

}  // namespace stelmatch::detail
