#pragma once
// The library's own kernel for the common warp between frames of a session: a float source,
// bicubic interpolation, a map close to a pure shift, a constant fill. Every output pixel is
// bit-identical to warpAffine's (cubic, inverse map, constant border).

#include <opencv2/core.hpp>

#include <vector>

namespace stelmatch::detail {

// The widest vector unit that the kernel has code for and this processor runs.
enum class VectorUnit { portable, avx2 };
VectorUnit best_vector_unit();

// Whether the kernel takes this source and output-to-source map; anything else goes to
// warpAffine, which gives the same values.
bool suits_cubic_kernel(const cv::Mat& data, const cv::Matx23d& map);

// What each output column adds to the map's source position, in the kernel's fixed point: the
// same for every row, so worked out once per warp rather than once per strip.
struct CubicColumns {
    CubicColumns(const cv::Matx23d& map, int cols);
    std::vector<int> x_deltas;
    std::vector<int> y_deltas;
};

// Output rows [rows.start, rows.end) of data (float, suits_cubic_kernel) warped, into warped
// (float, rows.size() rows of the target's width, which columns were made for), in the calling
// thread: a strip comes out as the same rows of the whole warp, bit for bit.
void warp_cubic_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const CubicColumns& columns,
                     float fill, cv::Range rows, VectorUnit unit = best_vector_unit());

// data (float, suits_cubic_kernel) warped into warped (float, the target's size), in parallel.
void warp_cubic(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, float fill,
                VectorUnit unit = best_vector_unit());

}  // namespace stelmatch::detail
