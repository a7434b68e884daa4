#include "bounded_warp.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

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

template <class V>
struct Slopes {
    V x, y;
};

// A pixel's slopes in x and in y, from it and its four neighbours (see bounded_sample).
template <class V>
[[gnu::always_inline]] inline Slopes<V> limited_slopes(V centre, V left, V right, V above, V below) {
    const V half = V{} + 0.5f, one = V{} + 1.f, tiny = V{} + FLT_MIN;
    const V steepness = V{} + 0.75f;  // 1.5 times the central difference's 1/2
    const V gx = (right - left) * steepness, gy = (below - above) * steepness;
    const V lowest = lower(lower(lower(left, right), lower(above, below)), centre);
    const V room = centre - lowest;
    const V corner_reach = (magnitude(gx) + magnitude(gy)) * half;
    const V kept = lower(one, room / upper(corner_reach, tiny));
    return {gx * kept, gy * kept};
}

// The 2x2 pixels' share of the square at tx, ty past the first of them, from their slopes.
template <class V>
[[gnu::always_inline]] inline V area_mean(const V (&pixels)[2][2], const Slopes<V> (&slopes)[2][2], V tx, V ty) {
    const V half = V{} + 0.5f, one = V{} + 1.f;
    // Along x the square covers 1 - tx of the left pixels and tx of the right ones; the linear
    // part of a picture adds ±tx (1 - tx) / 2 of its slope to that share.
    const V wx = one - tx, wy = one - ty;
    const V mean = wy * (wx * pixels[0][0] + tx * pixels[0][1]) + ty * (wx * pixels[1][0] + tx * pixels[1][1]);
    const V along_x =
        tx * wx * half * (wy * (slopes[0][0].x - slopes[0][1].x) + ty * (slopes[1][0].x - slopes[1][1].x));
    const V along_y =
        ty * wy * half * (wx * (slopes[0][0].y - slopes[1][0].y) + tx * (slopes[0][1].y - slopes[1][1].y));
    return mean + along_x + along_y;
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
    V pixels[2][2];
    Slopes<V> slopes[2][2];
#pragma GCC unroll 2
    for (int r = 0; r < 2; ++r) {
#pragma GCC unroll 2
        for (int c = 0; c < 2; ++c) {
            pixels[r][c] = taps[r + 1][c + 1];
            slopes[r][c] = limited_slopes(taps[r + 1][c + 1], taps[r + 1][c], taps[r + 1][c + 2], taps[r][c + 1],
                                          taps[r + 2][c + 1]);
        }
    }
    return area_mean(pixels, slopes, tx, ty);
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
    // The source pixels' limited slopes, when worked out ahead for the rows that the vector
    // path reads (else null): the slopes of pixel (j, k) lie at k * step + j + slope_shift.
    const float* slope_x;
    const float* slope_y;
    std::ptrdiff_t slope_shift;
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

// 0, 1, 2... in the lanes of a group.
template <class IntN>
[[gnu::always_inline]] inline IntN lane_numbers() {
    IntN lanes{};
    for (int lane = 0; lane < static_cast<int>(sizeof(IntN) / sizeof(int)); ++lane) lanes[lane] = lane;
    return lanes;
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
        // Positions move steadily along a row, so the group's taps lie inside when its first
        // and last pixels' do.
        if (!taps_inside(row, j[0], k[0]) || !taps_inside(row, j[LANES - 1], k[LANES - 1])) {
            for (int lane = 0; lane < LANES; ++lane) warp_pixel(row, x + lane);
            continue;
        }
        const IntN offset = (k - 1) * static_cast<int>(row.step) + (j - 1);
        // Side by side in the source (the usual case), or not: a rotation, a scale.
        const IntN side_by_side = offset[0] + lane_numbers<IntN>();
        const IntN differs = offset ^ side_by_side;
        int any = 0;
        for (int lane = 0; lane < LANES; ++lane) any |= differs[lane];
        const bool adjacent = any == 0;
        const auto load = [&](const float* from, FloatN& lanes) {
            if (adjacent) {
                std::memcpy(&lanes, from + offset[0], sizeof(FloatN));
            } else {
                for (int lane = 0; lane < LANES; ++lane) lanes[lane] = from[offset[lane]];
            }
        };
        const FloatN tx = __builtin_convertvector(fx & FRACTION_MASK, FloatN) * scale;
        const FloatN ty = __builtin_convertvector(fy & FRACTION_MASK, FloatN) * scale;
        FloatN value;
        if (row.slope_x) {
            FloatN pixels[2][2];
            Slopes<FloatN> slopes[2][2];
#pragma GCC unroll 2
            for (int r = 0; r < 2; ++r) {
#pragma GCC unroll 2
                for (int c = 0; c < 2; ++c) {
                    const std::ptrdiff_t at = (r + 1) * row.step + c + 1;
                    load(row.source + at, pixels[r][c]);
                    load(row.slope_x + at + row.slope_shift, slopes[r][c].x);
                    load(row.slope_y + at + row.slope_shift, slopes[r][c].y);
                }
            }
            value = area_mean(pixels, slopes, tx, ty);
        } else {
            FloatN taps[4][4];
#pragma GCC unroll 4
            for (int r = 0; r < 4; ++r) {
#pragma GCC unroll 4
                for (int c = 0; c < 4; ++c) load(row.source + r * row.step + c, taps[r][c]);
            }
            value = bounded_sample(taps, tx, ty);
        }
        std::memcpy(row.out + x, &value, sizeof value);
    }
    for (; x < row.cols; ++x) warp_pixel(row, x);
}

// The limited slopes of source rows [first, last), columns 1 to the last but one (those whose
// neighbours all lie inside), into slope_x and slope_y at (k - first) * step + j: each pixel's
// once, where a group of output pixels would work out the four of its 2x2 pixels afresh.
template <class FloatN>
[[gnu::always_inline]] inline void limit_slopes_by_group(const WarpRow<float>& row, int first, int last, float* slope_x,
                                                         float* slope_y) {
    constexpr int LANES = sizeof(FloatN) / sizeof(float);
    for (int k = first; k < last; ++k) {
        const float* centre = row.source + k * row.step;
        const std::ptrdiff_t at = (k - first) * row.step;
        int j = 1;
        for (; j + LANES < row.source_cols; j += LANES) {
            FloatN c, left, right, above, below;
            std::memcpy(&c, centre + j, sizeof c);
            std::memcpy(&left, centre + j - 1, sizeof left);
            std::memcpy(&right, centre + j + 1, sizeof right);
            std::memcpy(&above, centre + j - row.step, sizeof above);
            std::memcpy(&below, centre + j + row.step, sizeof below);
            const Slopes<FloatN> slopes = limited_slopes(c, left, right, above, below);
            std::memcpy(slope_x + at + j, &slopes.x, sizeof slopes.x);
            std::memcpy(slope_y + at + j, &slopes.y, sizeof slopes.y);
        }
        for (; j + 1 < row.source_cols; ++j) {
            const Slopes<float> slopes =
                limited_slopes(centre[j], centre[j - 1], centre[j + 1], centre[j - row.step], centre[j + row.step]);
            slope_x[at + j] = slopes.x;
            slope_y[at + j] = slopes.y;
        }
    }
}

struct GroupPath {
    void (*warp_row)(const WarpRow<float>&);
    void (*limit_slopes)(const WarpRow<float>&, int, int, float*, float*);
};

void warp_row_by_four(const WarpRow<float>& row) { warp_row_by_group<Float4, Int4>(row); }
void limit_slopes_by_four(const WarpRow<float>& row, int first, int last, float* slope_x, float* slope_y) {
    limit_slopes_by_group<Float4>(row, first, last, slope_x, slope_y);
}

#ifdef STELMATCH_HAS_AVX2_KERNEL
// No FMA: a fused multiply-add would round differently from the other paths.
__attribute__((target("avx2"))) void warp_row_by_eight(const WarpRow<float>& row) {
    warp_row_by_group<Float8, Int8>(row);
}
__attribute__((target("avx2"))) void limit_slopes_by_eight(const WarpRow<float>& row, int first, int last,
                                                           float* slope_x, float* slope_y) {
    limit_slopes_by_group<Float8>(row, first, last, slope_x, slope_y);
}
#endif

// The vector path of a float source, or none (pixel by pixel).
template <class T>
std::optional<GroupPath> group_path(VectorUnit unit) {
    if constexpr (std::is_same_v<T, float>) {
#ifdef STELMATCH_HAS_AVX2_KERNEL
        if (unit == VectorUnit::avx2) return GroupPath{warp_row_by_eight, limit_slopes_by_eight};
#endif
        if (unit != VectorUnit::none) return GroupPath{warp_row_by_four, limit_slopes_by_four};
    }
    return std::nullopt;
}

// The source rows whose slopes the vector path of output rows [rows.start, rows.end) may read:
// those of the 2x2 pixels of every position whose taps all lie inside. The fixed-point
// positions grow or shrink steadily along a row and down a column, so the extremes lie at the
// strip's corners.
cv::Range slope_rows(const WarpRow<float>& row, int first_start, int last_start) {
    const int last_column = row.cols - 1;
    const int low = std::min({first_start + row.y_steps[0], first_start + row.y_steps[last_column],
                              last_start + row.y_steps[0], last_start + row.y_steps[last_column]});
    const int high = std::max({first_start + row.y_steps[0], first_start + row.y_steps[last_column],
                               last_start + row.y_steps[0], last_start + row.y_steps[last_column]});
    return {std::max(1, low >> POSITION_BITS), std::min(row.source_rows - 2, (high >> POSITION_BITS) + 1) + 1};
}

template <class T>
void warp_rows(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, const KernelColumns& columns, double fill,
               cv::Range rows, VectorUnit unit) {
    const std::optional<GroupPath> group = group_path<T>(unit);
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
    const auto row_start = [&](int y) { return start(map(1, 1) * y + map(1, 2)); };
    if constexpr (std::is_same_v<T, float>) {
        if (group) {
            // Worked out ahead unless a turn spreads the strip over many more source rows than
            // it has output rows: each slope is then read too seldom to pay for its writing.
            const cv::Range read = slope_rows(row, row_start(rows.start), row_start(rows.end - 1));
            if (read.size() > 0 && read.size() <= 2 * rows.size() + 64) {
                // Kept by each thread for its next strip, as a fresh one would cost page faults:
                // about a megabyte for 16 rows of a 4144-pixel-wide frame, under four at most.
                thread_local std::vector<float> slope_x, slope_y;
                const auto size = static_cast<std::size_t>(read.size() * row.step);
                if (slope_x.size() < size) {
                    slope_x.resize(size);
                    slope_y.resize(size);
                }
                group->limit_slopes(row, read.start, read.end, slope_x.data(), slope_y.data());
                row.slope_x = slope_x.data();
                row.slope_y = slope_y.data();
                row.slope_shift = -read.start * row.step;
            }
        }
    }
    for (int y = rows.start; y < rows.end; ++y) {
        row.x_start = start(map(0, 1) * y + map(0, 2));
        row.y_start = row_start(y);
        row.out = warped.ptr<T>(y - rows.start);
        if constexpr (std::is_same_v<T, float>) {
            if (group) {
                group->warp_row(row);
                continue;
            }
        }
        warp_row_by_pixel(row);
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
