#pragma once
// What the library's two warp kernels share: the vector units they have code for, and the
// source position each output column adds, in their common fixed point.

#include <opencv2/core.hpp>

#include <vector>

namespace stelmatch::detail {

// How many output pixels a kernel computes at once: one by one, a group with the vector unit
// every build has, eight with AVX2 where the processor has it. Each kernel gives the same values
// with every unit, bit for bit.
enum class VectorUnit { none, portable, avx2 };
// The widest unit this processor runs.
VectorUnit best_vector_unit();

// Source positions in 1/1024 pixel, as warpAffine holds them: exact integer steps along a row.
inline constexpr int POSITION_BITS = 10;
inline constexpr int POSITION_SCALE = 1 << POSITION_BITS;

// What each output column adds to the map's source position, in that fixed point: the same for
// every row, so worked out once per warp rather than once per strip.
struct KernelColumns {
    KernelColumns(const cv::Matx23d& map, int cols);
    std::vector<int> x_deltas;
    std::vector<int> y_deltas;
};

// warp_rows(strip, rows) called on strips of warped's rows in parallel, strip the rows' view.
template <class WarpRows>
void warp_in_parallel(cv::Mat& warped, const WarpRows& warp_rows) {
    cv::parallel_for_(
        cv::Range(0, warped.rows),
        [&](const cv::Range& rows) {
            cv::Mat strip = warped.rowRange(rows);
            warp_rows(strip, rows);
        },
        static_cast<double>(warped.total()) / (1 << 16));
}

}  // namespace stelmatch::detail
