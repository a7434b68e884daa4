#include "bounded_warp.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

// Groups of pixels are held in the compiler's own vector types: the sample function's operators
// work on them as on single values, and the same source becomes SSE or AVX2 code by the target of
// the function it is inlined into. The eight-lane functions are only ever inlined into AVX2 code,
// so no call passes their vectors by the older convention that GCC warns of.
#pragma GCC diagnostic ignored "-Wpsabi"
#if defined(__x86_64__)
#define STELMATCH_HAS_AVX2_KERNEL 1
#endif

namespace stelmatch::detail {

namespace {

// Source positions in fixed point: exact integer steps along a row, the same in every path, and
// a floor that is a shift.
constexpr int FRACTION_MASK = POSITION_SCALE - 1;
// Row starts are held this far inside the int range, so that adding a row's steps cannot wrap;
// such positions lie far outside any source anyway.
constexpr int FARTHEST_START = 1 << 30;
// Steps along a row of under 32768 pixels, for map entries up to this, stay below 2^27.
constexpr double LARGEST_MAP_ENTRY = 4.0;

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));
using Float8 = float __attribute__((vector_size(32)));
using Int8 = int __attribute__((vector_size(32)));

// The same few operations on single values and on vector lanes, so that one sample function
// serves both.
template <class V>
[[gnu::always_inline]] inline V lower(V a, V b) {
    return a < b ? a : b;
}
template <class V>
[[gnu::always_inline]] inline V upper(V a, V b) {
    return a < b ? b : a;
}
template <class V>
[[gnu::always_inline]] inline V magnitude(V a) {
    return upper(a, -a);
}

// The value at a position tx, ty past taps[1][1] (0 ≤ tx, ty < 1), from the 4x4 source pixels
// around it (rows, then columns). The output pixel's unit square overlaps the 2x2 source pixels
// taps[1..2][1..2]; each is pictured as its value plus a slope in x and in y, and the square's
// share of each picture is summed. Whatever the slopes, each picture holds exactly its pixel's
// light, so they are free to be chosen for sharpness alone. A slope starts as 1.5 times the
// central difference: at a half-pixel shift that weighs the four taps as the bicubic kernel
// (A = -0.75) does, which undersampled stars need to keep their peaks. It is then scaled down
// until no corner of the pixel's picture lies below the lowest of the pixel and its four
// neighbours: no dark ring beside a star and no negative value where the source has none. Above,
// a star's peak may rise as a cubic's does; a rise is not a ring.
template <class V>
[[gnu::always_inline]] inline V bounded_sample(const V (&taps)[4][4], V tx, V ty) {
    const V half = V{} + 0.5f, one = V{} + 1.f, tiny = V{} + FLT_MIN;
    const V steepness = V{} + 0.75f;  // 1.5 times the central difference's 1/2
    V slope_x[2][2], slope_y[2][2];
#pragma GCC unroll 2
    for (int r = 0; r < 2; ++r) {
#pragma GCC unroll 2
        for (int c = 0; c < 2; ++c) {
            const V centre = taps[r + 1][c + 1];
            const V left = taps[r + 1][c], right = taps[r + 1][c + 2];
            const V above = taps[r][c + 1], below = taps[r + 2][c + 1];
            const V gx = (right - left) * steepness, gy = (below - above) * steepness;
            const V lowest = lower(lower(lower(left, right), lower(above, below)), centre);
            const V room = centre - lowest;
            const V corner_reach = (magnitude(gx) + magnitude(gy)) * half;
            const V kept = lower(one, room / upper(corner_reach, tiny));
            slope_x[r][c] = gx * kept;
            slope_y[r][c] = gy * kept;
        }
    }
    // Along x the square covers 1 - tx of the left pixels and tx of the right ones; the linear
    // part of a picture adds ±tx (1 - tx) / 2 of its slope to that share.
    const V wx = one - tx, wy = one - ty;
    const V mean = wy * (wx * taps[1][1] + tx * taps[1][2]) + ty * (wx * taps[2][1] + tx * taps[2][2]);
    const V along_x = tx * wx * half * (wy * (slope_x[0][0] - slope_x[0][1]) + ty * (slope_x[1][0] - slope_x[1][1]));
    const V along_y = ty * wy * half * (wx * (slope_y[0][0] - slope_y[1][0]) + tx * (slope_y[0][1] - slope_y[1][1]));
    return mean + along_x + along_y;
}

// One output row and what it is sampled from.
template <class T>
struct WarpRow {
    const T* source;
    int source_cols;
    int source_rows;
    std::ptrdiff_t step;  // of the source, in elements
    const int* x_steps;   // per output column, fixed point
    const int* y_steps;
    int x_start;  // of this row, fixed point
    int y_start;
    int cols;  // output columns
    T fill;
    T* out;
};

// Whether the 4x4 taps around source pixel (j, k) all lie inside the source.
template <class T>
bool taps_inside(const WarpRow<T>& row, int j, int k) {
    return j >= 1 && j + 2 < row.source_cols && k >= 1 && k + 2 < row.source_rows;
}

// One output pixel, wherever its taps lie: those outside the source count as the fill.
template <class T>
void warp_pixel(const WarpRow<T>& row, int x) {
    const int fx = row.x_start + row.x_steps[x];
    const int fy = row.y_start + row.y_steps[x];
    const int j = fx >> POSITION_BITS, k = fy >> POSITION_BITS;
    T taps[4][4];
    const bool inside = taps_inside(row, j, k);
    for (int r = 0; r < 4; ++r) {
        const int yr = k - 1 + r;
        const bool row_inside = inside || (yr >= 0 && yr < row.source_rows);
        for (int c = 0; c < 4; ++c) {
            const int xc = j - 1 + c;
            taps[r][c] = row_inside && (inside || (xc >= 0 && xc < row.source_cols))
                             ? row.source[static_cast<std::ptrdiff_t>(yr) * row.step + xc]
                             : row.fill;
        }
    }
    const T scale = static_cast<T>(1.0 / POSITION_SCALE);
    row.out[x] =
        bounded_sample(taps, static_cast<T>(fx & FRACTION_MASK) * scale, static_cast<T>(fy & FRACTION_MASK) * scale);
}

template <class T>
void warp_row_by_pixel(const WarpRow<T>& row) {
    for (int x = 0; x < row.cols; ++x) warp_pixel(row, x);
}

// Groups of pixels wherever all their taps lie inside the source, which is nearly everywhere;
// the same sample function, lane by lane.
template <class FloatN, class IntN>
[[gnu::always_inline]] inline void warp_row_by_group(const WarpRow<float>& row) {
    constexpr int LANES = sizeof(FloatN) / sizeof(float);
    const FloatN scale = FloatN{} + 1.f / POSITION_SCALE;
    int x = 0;
    for (; x + LANES <= row.cols; x += LANES) {
        IntN fx, fy;
        std::memcpy(&fx, row.x_steps + x, sizeof fx);
        std::memcpy(&fy, row.y_steps + x, sizeof fy);
        fx += row.x_start;
        fy += row.y_start;
        const IntN j = fx >> POSITION_BITS, k = fy >> POSITION_BITS;
        bool inside = true;
        for (int lane = 0; lane < LANES; ++lane) inside &= taps_inside(row, j[lane], k[lane]);
        if (!inside) {
            for (int lane = 0; lane < LANES; ++lane) warp_pixel(row, x + lane);
            continue;
        }
        const IntN offset = (k - 1) * static_cast<int>(row.step) + (j - 1);
        // Side by side in the source (the usual case), or not: a rotation, a scale.
        bool adjacent = true;
        for (int lane = 1; lane < LANES; ++lane) adjacent &= offset[lane] == offset[0] + lane;
        FloatN taps[4][4];
#pragma GCC unroll 4
        for (int r = 0; r < 4; ++r) {
#pragma GCC unroll 4
            for (int c = 0; c < 4; ++c) {
                const float* tap = row.source + r * row.step + c;
                if (adjacent) {
                    std::memcpy(&taps[r][c], tap + offset[0], sizeof(FloatN));
                } else {
                    for (int lane = 0; lane < LANES; ++lane) taps[r][c][lane] = tap[offset[lane]];
                }
            }
        }
        const FloatN tx = __builtin_convertvector(fx & FRACTION_MASK, FloatN) * scale;
        const FloatN ty = __builtin_convertvector(fy & FRACTION_MASK, FloatN) * scale;
        const FloatN value = bounded_sample(taps, tx, ty);
        std::memcpy(row.out + x, &value, sizeof value);
    }
    for (; x < row.cols; ++x) warp_pixel(row, x);
}

void warp_row_by_four(const WarpRow<float>& row) { warp_row_by_group<Float4, Int4>(row); }

#ifdef STELMATCH_HAS_AVX2_KERNEL
// No FMA: a fused multiply-add would round differently from the other paths.
__attribute__((target("avx2"))) void warp_row_by_eight(const WarpRow<float>& row) {
    warp_row_by_group<Float8, Int8>(row);
}
#endif

template <class T>
void (*row_function(VectorUnit unit))(const WarpRow<T>&) {
    if constexpr (std::is_same_v<T, float>) {
#ifdef STELMATCH_HAS_AVX2_KERNEL
        if (unit == VectorUnit::avx2) return warp_row_by_eight;
#endif
        if (unit != VectorUnit::none) return warp_row_by_four;
    }
    return warp_row_by_pixel<T>;
}

template <class T>
void warp_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const KernelColumns& columns, double fill,
               cv::Range rows, VectorUnit unit) {
    void (*const warp_row)(const WarpRow<T>&) = row_function<T>(unit);
    WarpRow<T> row{};
    row.source = data.ptr<T>();
    row.source_cols = data.cols;
    row.source_rows = data.rows;
    row.step = static_cast<std::ptrdiff_t>(data.step1());  // a view into a wider matrix too
    row.x_steps = columns.x_deltas.data();
    row.y_steps = columns.y_deltas.data();
    row.cols = warped.cols;
    row.fill = static_cast<T>(fill);
    const auto start = [](double position) {
        return std::clamp(cv::saturate_cast<int>(position * POSITION_SCALE), -FARTHEST_START, FARTHEST_START);
    };
    for (int y = rows.start; y < rows.end; ++y) {
        row.x_start = start(map(0, 1) * y + map(0, 2));
        row.y_start = start(map(1, 1) * y + map(1, 2));
        row.out = warped.ptr<T>(y - rows.start);
        warp_row(row);
    }
}

}  // namespace

// Sides below 32768 pixels keep fixed-point positions and a row's steps within an int, and
// offsets of the vector path need the whole source within an int's reach.
bool suits_bounded_kernel(const cv::Mat& data, const cv::Matx23d& map) {
    const bool small_map = std::abs(map(0, 0)) <= LARGEST_MAP_ENTRY && std::abs(map(0, 1)) <= LARGEST_MAP_ENTRY &&
                           std::abs(map(1, 0)) <= LARGEST_MAP_ENTRY && std::abs(map(1, 1)) <= LARGEST_MAP_ENTRY;
    return (data.depth() == CV_32F || data.depth() == CV_64F) && data.cols < SHRT_MAX && data.rows < SHRT_MAX &&
           static_cast<double>(data.step1()) * data.rows < INT_MAX && small_map;
}

void warp_bounded_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const KernelColumns& columns,
                       double fill, cv::Range rows, VectorUnit unit) {
    CV_Assert(suits_bounded_kernel(data, map) && warped.type() == data.type() && warped.rows == rows.size() &&
              columns.x_deltas.size() == static_cast<std::size_t>(warped.cols));
    if (data.depth() == CV_64F) {
        warp_rows<double>(data, warped, map, columns, fill, rows, unit);
    } else {
        warp_rows<float>(data, warped, map, columns, fill, rows, unit);
    }
}

void warp_bounded(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, double fill, VectorUnit unit) {
    const KernelColumns columns(map, warped.cols);
    warp_in_parallel(warped, [&](cv::Mat& strip, cv::Range rows) {
        warp_bounded_rows(data, strip, map, columns, fill, rows, unit);
    });
}

}  // namespace stelmatch::detail
