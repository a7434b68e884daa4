#pragma once
// The warp between frames of a session that keeps every star's light. Each output pixel takes
// the mean, over its own pixel's area, of a picture of the source that is linear within each
// source pixel, its slopes cut back wherever they would dip below the pixel's four neighbours.
// A bicubic kernel's negative lobes dig a dark ring beside every sharp star, and clipping its
// result to the surrounding pixels gives an undersampled star light it never had; this picture
// does neither: it never falls below its neighbours, and the areas that a shift carries tile the
// source, so each star keeps its light exactly. On smooth ground it is as sharp as the bicubic
// kernel; it costs about twice as much.

#include "warp_kernels.h"

#include <opencv2/core.hpp>

namespace stelmatch::detail {

// Whether the kernel takes this source (float or double, small enough for its fixed-point
// coordinates) and output-to-source map (no more than a few times enlarging or shrinking).
bool suits_bounded_kernel(const cv::Mat& data, const cv::Matx23d& map);

// Output rows [rows.start, rows.end) of data (suits_bounded_kernel) warped, into warped (data's
// type, rows.size() rows of the target's width, which columns were made for), in the calling
// thread; taps beyond the source's edges count as fill. A strip comes out as the same rows of
// the whole warp, bit for bit. The vector units take a float source; a double one goes pixel by
// pixel.
void warp_bounded_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const KernelColumns& columns,
                       double fill, cv::Range rows, VectorUnit unit = best_vector_unit());

// data (suits_bounded_kernel) warped into warped (data's type, the target's size), in parallel.
void warp_bounded(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, double fill,
                  VectorUnit unit = best_vector_unit());

}  // namespace stelmatch::detail
