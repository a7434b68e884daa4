#include "cubic_warp.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define STELMATCH_HAS_AVX2_KERNEL 1
#endif

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace stelmatch::detail {

namespace {

// warpAffine (cubic, inverse map, constant border) reproduced operation for operation: the same
// fixed-point source coordinates, the same interpolation weights (products of the same
// one-dimensional cubic coefficients) and the same order of float sums. OpenCV's own float
// kernel is scalar; here a group of output pixels is interpolated lane by lane whenever all
// its taps lie inside the source, which is nearly everywhere.
constexpr int AB_BITS = POSITION_BITS;
constexpr int AB_SCALE = POSITION_SCALE;
constexpr int TAB_SIZE = cv::INTER_TAB_SIZE;
constexpr int TAB_BITS = cv::INTER_BITS;
constexpr int ROUND_DELTA = AB_SCALE / TAB_SIZE / 2;

using CubicTable = std::array<float, TAB_SIZE * 4>;

// The four cubic coefficients (A = -0.75) at each of the TAB_SIZE sub-pixel offsets.
CubicTable make_cubic_table() {
    CubicTable table{};
    constexpr float A = -0.75f;
    const float scale = 1.f / TAB_SIZE;
    for (int i = 0; i < TAB_SIZE; ++i) {
        const float x = i * scale;
        float* c = &table[static_cast<std::size_t>(i) * 4];
        c[0] = ((A * (x + 1) - 5 * A) * (x + 1) + 8 * A) * (x + 1) - 4 * A;
        c[1] = ((A + 2) * x - (A + 3)) * x * x + 1;
        c[2] = ((A + 2) * (1 - x) - (A + 3)) * (1 - x) * (1 - x) + 1;
        c[3] = 1.f - c[0] - c[1] - c[2];
    }
    return table;
}

// Rows of a float32 matrix, even a view into a wider one, start whole floats apart.
std::size_t row_step_in_floats(const cv::Mat& data) { return data.step[0] / sizeof(float); }

// One output row and what it is interpolated from.
struct CubicRow {
    const float* source;
    int source_cols;
    int source_rows;
    int step;         // of the source, in floats
    int inner_width;  // sx below this (and ≥ 0): all four taps inside the source's columns
    int inner_height;
    const float* weights;  // the cubic table
    const int* x_deltas;   // per output column, fixed point
    const int* y_deltas;
    int x_start;  // of this row, fixed point, rounding included
    int y_start;
    int cols;  // output columns
    float border;
    float* out;
};

// One output pixel, as warpAffine computes it, wherever its taps lie.
void cubic_pixel(const CubicRow& row, int x) {
    const int fx = (row.x_start + row.x_deltas[x]) >> (AB_BITS - TAB_BITS);
    const int fy = (row.y_start + row.y_deltas[x]) >> (AB_BITS - TAB_BITS);
    const int sx = cv::saturate_cast<short>(fx >> TAB_BITS) - 1;
    const int sy = cv::saturate_cast<short>(fy >> TAB_BITS) - 1;
    const float* wx = row.weights + (fx & (TAB_SIZE - 1)) * 4;
    const float* wy = row.weights + (fy & (TAB_SIZE - 1)) * 4;
    float w[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) w[i * 4 + j] = wy[i] * wx[j];
    if (sx >= 0 && sx < row.inner_width && sy >= 0 && sy < row.inner_height) {
        const float* s = row.source + static_cast<std::ptrdiff_t>(sy) * row.step + sx;
        float sum = s[0] * w[0] + s[1] * w[1] + s[2] * w[2] + s[3] * w[3];
        s += row.step;
        sum += s[0] * w[4] + s[1] * w[5] + s[2] * w[6] + s[3] * w[7];
        s += row.step;
        sum += s[0] * w[8] + s[1] * w[9] + s[2] * w[10] + s[3] * w[11];
        s += row.step;
        sum += s[0] * w[12] + s[1] * w[13] + s[2] * w[14] + s[3] * w[15];
        row.out[x] = sum;
        return;
    }
    // Near the edges, the taps outside the source count as the fill.
    float sum = row.border;
    for (int i = 0; i < 4; ++i) {
        const int yi = sy + i;
        if (yi < 0 || yi >= row.source_rows) continue;
        const float* s = row.source + static_cast<std::ptrdiff_t>(yi) * row.step;
        for (int j = 0; j < 4; ++j) {
            const int xj = sx + j;
            if (xj >= 0 && xj < row.source_cols) sum += (s[xj] - row.border) * w[i * 4 + j];
        }
    }
    row.out[x] = sum;
}

void cubic_row_by_pixel(const CubicRow& row) {
    for (int x = 0; x < row.cols; ++x) cubic_pixel(row, x);
}

#if CV_SIMD128
// The cubic coefficients at sub-pixel offsets index / TAB_SIZE, computed as the table's are,
// so equal to its entries bit for bit: cheaper than looking four of them up per lane.
void cubic_coefficients(const cv::v_int32x4& index, cv::v_float32x4 c[4]) {
    const cv::v_float32x4 a = cv::v_setall_f32(-0.75f), one = cv::v_setall_f32(1.f);
    const cv::v_float32x4 x = cv::v_cvt_f32(index) * cv::v_setall_f32(1.f / TAB_SIZE);
    const cv::v_float32x4 x1 = x + one, x2 = one - x;
    c[0] = ((a * x1 - cv::v_setall_f32(5 * -0.75f)) * x1 + cv::v_setall_f32(8 * -0.75f)) * x1 -
           cv::v_setall_f32(4 * -0.75f);
    const cv::v_float32x4 a2 = cv::v_setall_f32(-0.75f + 2), a3 = cv::v_setall_f32(-0.75f + 3);
    c[1] = (a2 * x - a3) * x * x + one;
    c[2] = (a2 * x2 - a3) * x2 * x2 + one;
    c[3] = one - c[0] - c[1] - c[2];
}

// Adds source row i's four taps, each weighted by wy · wx[j], in warpAffine's order of sums.
inline void add_row(cv::v_float32x4& sum, int i, const cv::v_float32x4 taps[4], const cv::v_float32x4& wy,
                    const cv::v_float32x4 wx[4]) {
    cv::v_float32x4 part = taps[0] * (wy * wx[0]) + taps[1] * (wy * wx[1]);
    part = part + taps[2] * (wy * wx[2]);
    part = part + taps[3] * (wy * wx[3]);
    sum = i == 0 ? part : sum + part;
}
#endif

// Four pixels at a time with the vector unit every build has (SSE2, NEON...).
void cubic_row_portable(const CubicRow& row) {
    int x = 0;
#if CV_SIMD128
    const cv::v_int32x4 v_x_start = cv::v_setall_s32(row.x_start), v_y_start = cv::v_setall_s32(row.y_start);
    const cv::v_int32x4 v_lanes(0, 1, 2, 3), v_one = cv::v_setall_s32(1), v_zero = cv::v_setzero_s32();
    const cv::v_int32x4 v_fraction = cv::v_setall_s32(TAB_SIZE - 1), v_step = cv::v_setall_s32(row.step);
    const cv::v_int32x4 v_inner_width = cv::v_setall_s32(row.inner_width);
    const cv::v_int32x4 v_inner_height = cv::v_setall_s32(row.inner_height);
    for (; x + 4 <= row.cols; x += 4) {
        const cv::v_int32x4 fx = (v_x_start + cv::v_load(row.x_deltas + x)) >> (AB_BITS - TAB_BITS);
        const cv::v_int32x4 fy = (v_y_start + cv::v_load(row.y_deltas + x)) >> (AB_BITS - TAB_BITS);
        // Unsaturated coordinates: any lane beyond 16 bits lies outside and goes to cubic_pixel.
        const cv::v_int32x4 sx = (fx >> TAB_BITS) - v_one, sy = (fy >> TAB_BITS) - v_one;
        if (!cv::v_check_all((sx >= v_zero) & (sx < v_inner_width) & (sy >= v_zero) & (sy < v_inner_height))) {
            for (int k = 0; k < 4; ++k) cubic_pixel(row, x + k);
            continue;
        }
        const cv::v_int32x4 offset = sy * v_step + sx;
        const int first = cv::v_extract_n<0>(offset);
        // Side by side in the source (the usual case), or across a source row boundary.
        const bool adjacent = cv::v_check_all(offset == cv::v_setall_s32(first) + v_lanes);
        cv::v_float32x4 wx[4], wy[4];
        cubic_coefficients(fx & v_fraction, wx);
        cubic_coefficients(fy & v_fraction, wy);
        cv::v_float32x4 sum;
        if (adjacent) {
            const float* s = row.source + first;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i, s += row.step) {
                const cv::v_float32x4 taps[4] = {cv::v_load(s), cv::v_load(s + 1), cv::v_load(s + 2),
                                                 cv::v_load(s + 3)};
                add_row(sum, i, taps, wy[i], wx);
            }
        } else {
            const float* s = row.source;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i, s += row.step) {
                const cv::v_float32x4 taps[4] = {cv::v_lut(s, offset), cv::v_lut(s + 1, offset),
                                                 cv::v_lut(s + 2, offset), cv::v_lut(s + 3, offset)};
                add_row(sum, i, taps, wy[i], wx);
            }
        }
        cv::v_store(row.out + x, sum);
    }
#endif
    for (; x < row.cols; ++x) cubic_pixel(row, x);
}

#ifdef STELMATCH_HAS_AVX2_KERNEL
// As cubic_coefficients, eight lanes.
__attribute__((target("avx2"), always_inline)) inline void cubic_coefficients_avx2(__m256i index, __m256 c[4]) {
    const __m256 a = _mm256_set1_ps(-0.75f), one = _mm256_set1_ps(1.f);
    const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(index), _mm256_set1_ps(1.f / TAB_SIZE));
    const __m256 x1 = _mm256_add_ps(x, one), x2 = _mm256_sub_ps(one, x);
    c[0] = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(a, x1), _mm256_set1_ps(5 * -0.75f)), x1);
    c[0] =
        _mm256_sub_ps(_mm256_mul_ps(_mm256_add_ps(c[0], _mm256_set1_ps(8 * -0.75f)), x1), _mm256_set1_ps(4 * -0.75f));
    const __m256 a2 = _mm256_set1_ps(-0.75f + 2), a3 = _mm256_set1_ps(-0.75f + 3);
    c[1] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(a2, x), a3), x), x), one);
    c[2] = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(a2, x2), a3), x2), x2), one);
    c[3] = _mm256_sub_ps(_mm256_sub_ps(_mm256_sub_ps(one, c[0]), c[1]), c[2]);
}

// As add_row, eight lanes.
__attribute__((target("avx2"), always_inline)) inline void add_row_avx2(__m256& sum, int i, const __m256 taps[4],
                                                                        __m256 wy, const __m256 wx[4]) {
    __m256 part = _mm256_add_ps(_mm256_mul_ps(taps[0], _mm256_mul_ps(wy, wx[0])),
                                _mm256_mul_ps(taps[1], _mm256_mul_ps(wy, wx[1])));
    part = _mm256_add_ps(part, _mm256_mul_ps(taps[2], _mm256_mul_ps(wy, wx[2])));
    part = _mm256_add_ps(part, _mm256_mul_ps(taps[3], _mm256_mul_ps(wy, wx[3])));
    sum = i == 0 ? part : _mm256_add_ps(sum, part);
}

// Eight pixels at a time. Only these functions are built for AVX2 (no FMA: a fused multiply-add
// would round differently from warpAffine), and it runs only where the processor has it.
__attribute__((target("avx2"))) void cubic_row_avx2(const CubicRow& row) {
    const __m256i x_start = _mm256_set1_epi32(row.x_start), y_start = _mm256_set1_epi32(row.y_start);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i minus_one = _mm256_set1_epi32(-1), fraction = _mm256_set1_epi32(TAB_SIZE - 1);
    const __m256i step = _mm256_set1_epi32(row.step);
    const __m256i inner_width = _mm256_set1_epi32(row.inner_width);
    const __m256i inner_height = _mm256_set1_epi32(row.inner_height);
    int x = 0;
    for (; x + 8 <= row.cols; x += 8) {
        const __m256i fx = _mm256_srai_epi32(
            _mm256_add_epi32(x_start, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.x_deltas + x))),
            AB_BITS - TAB_BITS);
        const __m256i fy = _mm256_srai_epi32(
            _mm256_add_epi32(y_start, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row.y_deltas + x))),
            AB_BITS - TAB_BITS);
        const __m256i sx = _mm256_add_epi32(_mm256_srai_epi32(fx, TAB_BITS), minus_one);
        const __m256i sy = _mm256_add_epi32(_mm256_srai_epi32(fy, TAB_BITS), minus_one);
        const __m256i inside =
            _mm256_and_si256(_mm256_and_si256(_mm256_cmpgt_epi32(sx, minus_one), _mm256_cmpgt_epi32(inner_width, sx)),
                             _mm256_and_si256(_mm256_cmpgt_epi32(sy, minus_one), _mm256_cmpgt_epi32(inner_height, sy)));
        if (_mm256_movemask_epi8(inside) != -1) {
            for (int k = 0; k < 8; ++k) cubic_pixel(row, x + k);
            continue;
        }
        const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(sy, step), sx);
        const int first = _mm256_cvtsi256_si32(offset);
        const bool adjacent =
            _mm256_movemask_epi8(_mm256_cmpeq_epi32(offset, _mm256_add_epi32(_mm256_set1_epi32(first), lanes))) == -1;
        __m256 wx[4], wy[4];
        cubic_coefficients_avx2(_mm256_and_si256(fx, fraction), wx);
        cubic_coefficients_avx2(_mm256_and_si256(fy, fraction), wy);
        __m256 sum;
        if (adjacent) {
            const float* s = row.source + first;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i, s += row.step) {
                const __m256 taps[4] = {_mm256_loadu_ps(s), _mm256_loadu_ps(s + 1), _mm256_loadu_ps(s + 2),
                                        _mm256_loadu_ps(s + 3)};
                add_row_avx2(sum, i, taps, wy[i], wx);
            }
        } else {
            const float* s = row.source;
#pragma GCC unroll 4
            for (int i = 0; i < 4; ++i, s += row.step) {
                const __m256 taps[4] = {_mm256_i32gather_ps(s, offset, 4), _mm256_i32gather_ps(s + 1, offset, 4),
                                        _mm256_i32gather_ps(s + 2, offset, 4), _mm256_i32gather_ps(s + 3, offset, 4)};
                add_row_avx2(sum, i, taps, wy[i], wx);
            }
        }
        _mm256_storeu_ps(row.out + x, sum);
    }
    for (; x < row.cols; ++x) cubic_pixel(row, x);
}
#endif

}  // namespace

// A float32 source small enough for 16-bit coordinates and 32-bit offsets, and a map close to a
// pure shift: only then are the taps of neighbouring output pixels side by side often enough.
bool suits_cubic_kernel(const cv::Mat& data, const cv::Matx23d& map) {
    constexpr double NEAR_SHIFT = 0.05;
    return data.depth() == CV_32F && data.cols < SHRT_MAX && data.rows < SHRT_MAX &&
           static_cast<double>(row_step_in_floats(data)) * data.rows < INT_MAX &&
           std::abs(map(0, 0) - 1) < NEAR_SHIFT && std::abs(map(1, 1) - 1) < NEAR_SHIFT &&
           std::abs(map(0, 1)) < NEAR_SHIFT && std::abs(map(1, 0)) < NEAR_SHIFT;
}

void warp_cubic_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const KernelColumns& columns,
                     float fill, cv::Range rows, VectorUnit unit) {
    CV_Assert(suits_cubic_kernel(data, map) && warped.type() == CV_32F && warped.rows == rows.size() &&
              columns.x_deltas.size() == static_cast<std::size_t>(warped.cols));
    static const CubicTable table = make_cubic_table();
    const int cols = warped.cols;
    void (*const interpolate_row)(const CubicRow&) =
#ifdef STELMATCH_HAS_AVX2_KERNEL
        unit == VectorUnit::avx2 ? cubic_row_avx2 :
#endif
        unit == VectorUnit::none ? cubic_row_by_pixel
                                 : cubic_row_portable;
    CubicRow row{};
    row.source = data.ptr<float>();
    row.source_cols = data.cols;
    row.source_rows = data.rows;
    row.step = static_cast<int>(row_step_in_floats(data));
    row.inner_width = std::max(data.cols - 3, 0);
    row.inner_height = std::max(data.rows - 3, 0);
    row.weights = table.data();
    row.x_deltas = columns.x_deltas.data();
    row.y_deltas = columns.y_deltas.data();
    row.cols = cols;
    row.border = fill;
    for (int y = rows.start; y < rows.end; ++y) {
        row.x_start = cv::saturate_cast<int>((map(0, 1) * y + map(0, 2)) * AB_SCALE) + ROUND_DELTA;
        row.y_start = cv::saturate_cast<int>((map(1, 1) * y + map(1, 2)) * AB_SCALE) + ROUND_DELTA;
        row.out = warped.ptr<float>(y - rows.start);
        interpolate_row(row);
    }
}

void warp_cubic(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, float fill, VectorUnit unit) {
    const KernelColumns columns(map, warped.cols);
    warp_in_parallel(
        warped, [&](cv::Mat& strip, cv::Range rows) { warp_cubic_rows(data, strip, map, columns, fill, rows, unit); });
}

}  // namespace stelmatch::detail
