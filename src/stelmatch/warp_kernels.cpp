/*
 * Picks the vector unit at run time and tabulates the source offset of each output column.
 */
#include "warp_kernels.h"

namespace stelmatch::detail {

VectorUnit best_vector_unit() {
#if defined(__x86_64__)
    // The processor is asked once; later calls reuse the answer.
    static const bool has_avx2 = __builtin_cpu_supports("avx2");
    if (has_avx2) return VectorUnit::avx2;
#endif
    return VectorUnit::portable;
}

KernelColumns::KernelColumns(const cv::Matx23d& map, int cols)
    : x_deltas(static_cast<std::size_t>(cols)), y_deltas(static_cast<std::size_t>(cols)) {
    for (int x = 0; x < cols; ++x) {
        // Computed from x afresh, so rounding does not build up along the row: a step of 0.5 at x
        // = 3 gives 1536, which is 1.5 pixels.
        x_deltas[static_cast<std::size_t>(x)] = cv::saturate_cast<int>(map(0, 0) * x * POSITION_SCALE);
        y_deltas[static_cast<std::size_t>(x)] = cv::saturate_cast<int>(map(1, 0) * x * POSITION_SCALE);
    }
}

}  // namespace stelmatch::detail
