#pragma once
// The library's own kernel for the common warp between frames of a session: a float source,
// bicubic interpolation, a map close to a pure shift, a constant fill. Every output pixel is
// bit-identical to warpAffine's (cubic, inverse map, constant border).

#include "warp_kernels.h"

#include <opencv2/core.hpp>

namespace stelmatch::detail {

// Whether the kernel takes this source and output-to-source map; anything else goes to
// warpAffine, which gives the same values.
bool suits_cubic_kernel(const cv::Mat& data, const cv::Matx23d& map);

// Output rows [rows.start, rows.end) of data (float, suits_cubic_kernel) warped, into warped
// (float, rows.size() rows of the target's width, which columns were made for), in the calling
// thread: a strip comes out as the same rows of the whole warp, bit for bit.
void warp_cubic_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const KernelColumns& columns,
                     float fill, cv::Range rows, VectorUnit unit = best_vector_unit());

// data (float, suits_cubic_kernel) warped into warped (float, the target's size), in parallel.
void warp_cubic(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, float fill,
                VectorUnit unit = best_vector_unit());

}  // namespace stelmatch::detail
