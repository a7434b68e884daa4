#include "finite_median.h"
#include "large_mat.h"
#include "stelmatch.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace stelmatch {

namespace {

void check_source(const cv::Mat& source) {
    if (source.empty() || source.dims != 2 || source.channels() != 1) {
        throw InputTypeError(Side::source);
    }
}

// Interpolation overshoots and the fill may fall between integers: work in floats.
cv::Mat working_copy(const cv::Mat& source) {
    if (source.depth() == CV_32F || source.depth() == CV_64F) return source;
    cv::Mat data = large_mat(source.size(), CV_32F);
    source.convertTo(data, CV_32F);
    return data;
}

// warpAffine (cubic, inverse map, constant border) reproduced operation for operation so that
// every output pixel is bit-identical to OpenCV's: the same fixed-point source coordinates,
// the same interpolation weights (products of the same one-dimensional cubic coefficients)
// and the same order of float sums. OpenCV's own float kernel is scalar; here groups of
// output pixels whose source neighbourhoods lie side by side inside the source (the usual
// case for the small drifts between frames of a session) are interpolated lane by lane.
constexpr int AB_BITS = 10;
constexpr int AB_SCALE = 1 << AB_BITS;
constexpr int TAB_SIZE = cv::INTER_TAB_SIZE;
constexpr int TAB_BITS = cv::INTER_BITS;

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

// Where the lane-wise kernel pays: a float32 source small enough for 16-bit coordinates and
// 32-bit offsets, and a map close to a pure shift so that neighbourhoods stay side by side.
// Anything else goes to warpAffine, which gives the same values.
bool suits_cubic_kernel(const cv::Mat& data, const cv::Matx23d& map) {
    constexpr double NEAR_SHIFT = 0.05;
    return data.depth() == CV_32F && data.cols < SHRT_MAX && data.rows < SHRT_MAX &&
           static_cast<double>(data.step[0] / sizeof(float)) * data.rows < INT_MAX &&
           std::abs(map(0, 0) - 1) < NEAR_SHIFT && std::abs(map(1, 1) - 1) < NEAR_SHIFT &&
           std::abs(map(0, 1)) < NEAR_SHIFT && std::abs(map(1, 0)) < NEAR_SHIFT;
}

void warp_cubic(const cv::Mat& data, cv::Mat& warped, const cv::Matx23d& map, double fill) {
    static const CubicTable table = make_cubic_table();
    const int cols = warped.cols;
    std::vector<int> x_deltas(static_cast<std::size_t>(cols));
    std::vector<int> y_deltas(static_cast<std::size_t>(cols));
    for (int x = 0; x < cols; ++x) {
        x_deltas[static_cast<std::size_t>(x)] = cv::saturate_cast<int>(map(0, 0) * x * AB_SCALE);
        y_deltas[static_cast<std::size_t>(x)] = cv::saturate_cast<int>(map(1, 0) * x * AB_SCALE);
    }
    constexpr int ROUND_DELTA = AB_SCALE / TAB_SIZE / 2;
    const float border = cv::saturate_cast<float>(fill);
    const int inner_width = std::max(data.cols - 3, 0);
    const int inner_height = std::max(data.rows - 3, 0);
    const int step = static_cast<int>(data.step[0] / sizeof(float));
    const float* source = data.ptr<float>();
    const float* weights = table.data();

    cv::parallel_for_(cv::Range(0, warped.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const int x_start = cv::saturate_cast<int>((map(0, 1) * y + map(0, 2)) * AB_SCALE) + ROUND_DELTA;
            const int y_start = cv::saturate_cast<int>((map(1, 1) * y + map(1, 2)) * AB_SCALE) + ROUND_DELTA;
            float* out = warped.ptr<float>(y);

            const auto pixel = [&](int x) {
                const int fx = (x_start + x_deltas[static_cast<std::size_t>(x)]) >> (AB_BITS - TAB_BITS);
                const int fy = (y_start + y_deltas[static_cast<std::size_t>(x)]) >> (AB_BITS - TAB_BITS);
                const int sx = cv::saturate_cast<short>(fx >> TAB_BITS) - 1;
                const int sy = cv::saturate_cast<short>(fy >> TAB_BITS) - 1;
                const float* wx = weights + (fx & (TAB_SIZE - 1)) * 4;
                const float* wy = weights + (fy & (TAB_SIZE - 1)) * 4;
                float w[16];
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j) w[i * 4 + j] = wy[i] * wx[j];
                if (sx >= 0 && sx < inner_width && sy >= 0 && sy < inner_height) {
                    const float* s = source + static_cast<std::ptrdiff_t>(sy) * step + sx;
                    float sum = s[0] * w[0] + s[1] * w[1] + s[2] * w[2] + s[3] * w[3];
                    s += step;
                    sum += s[0] * w[4] + s[1] * w[5] + s[2] * w[6] + s[3] * w[7];
                    s += step;
                    sum += s[0] * w[8] + s[1] * w[9] + s[2] * w[10] + s[3] * w[11];
                    s += step;
                    sum += s[0] * w[12] + s[1] * w[13] + s[2] * w[14] + s[3] * w[15];
                    out[x] = sum;
                    return;
                }
                // Near the edges, the taps outside the source count as the fill.
                float sum = border;
                for (int i = 0; i < 4; ++i) {
                    const int yi = sy + i;
                    if (yi < 0 || yi >= data.rows) continue;
                    const float* s = source + static_cast<std::ptrdiff_t>(yi) * step;
                    for (int j = 0; j < 4; ++j) {
                        const int xj = sx + j;
                        if (xj >= 0 && xj < data.cols) sum += (s[xj] - border) * w[i * 4 + j];
                    }
                }
                out[x] = sum;
            };

            int x = 0;
#if CV_SIMD128
            const cv::v_int32x4 v_x_start = cv::v_setall_s32(x_start), v_y_start = cv::v_setall_s32(y_start);
            const cv::v_int32x4 v_lanes(0, 1, 2, 3), v_one = cv::v_setall_s32(1), v_zero = cv::v_setzero_s32();
            const cv::v_int32x4 v_fraction = cv::v_setall_s32(TAB_SIZE - 1), v_step = cv::v_setall_s32(step);
            const cv::v_int32x4 v_inner_width = cv::v_setall_s32(inner_width), v_inner_height = cv::v_setall_s32(inner_height);
            for (; x + 4 <= cols; x += 4) {
                const cv::v_int32x4 fx = (v_x_start + cv::v_load(x_deltas.data() + x)) >> (AB_BITS - TAB_BITS);
                const cv::v_int32x4 fy = (v_y_start + cv::v_load(y_deltas.data() + x)) >> (AB_BITS - TAB_BITS);
                // Unsaturated coordinates: any lane beyond 16 bits lies outside and goes to pixel().
                const cv::v_int32x4 sx = (fx >> TAB_BITS) - v_one, sy = (fy >> TAB_BITS) - v_one;
                const cv::v_int32x4 offset = sy * v_step + sx;
                const int first = cv::v_extract_n<0>(offset);
                if (!cv::v_check_all((sx >= v_zero) & (sx < v_inner_width) & (sy >= v_zero) & (sy < v_inner_height) &
                                     (offset == cv::v_setall_s32(first) + v_lanes))) {
                    for (int k = 0; k < 4; ++k) pixel(x + k);
                    continue;
                }
                const cv::v_int32x4 tx = (fx & v_fraction) << 2, ty = (fy & v_fraction) << 2;
                cv::v_float32x4 wx[4];
                for (int j = 0; j < 4; ++j) wx[j] = cv::v_lut(weights + j, tx);
                const float* s = source + first;
                cv::v_float32x4 sum;
                for (int i = 0; i < 4; ++i, s += step) {
                    const cv::v_float32x4 wy = cv::v_lut(weights + i, ty);
                    cv::v_float32x4 row = cv::v_load(s) * (wy * wx[0]) + cv::v_load(s + 1) * (wy * wx[1]);
                    row = row + cv::v_load(s + 2) * (wy * wx[2]);
                    row = row + cv::v_load(s + 3) * (wy * wx[3]);
                    sum = i == 0 ? row : sum + row;
                }
                cv::v_store(out + x, sum);
            }
#endif
            for (; x < cols; ++x) pixel(x);
        }
    }, static_cast<double>(warped.total()) / (1 << 16));
}

// data warped into warped, which has the target size and data's type.
void warp(const SimilarityTransform& transform, const cv::Mat& data, cv::Mat& warped) {
    const double fill = finite_median(data).value_or(0.0);
    // warpAffine with WARP_INVERSE_MAP takes the map from output pixels to source pixels.
    const cv::Matx33d inverse = transform.inverse().params();
    const cv::Matx23d output_to_source(inverse(0, 0), inverse(0, 1), inverse(0, 2),
                                       inverse(1, 0), inverse(1, 1), inverse(1, 2));
    if (suits_cubic_kernel(data, output_to_source)) {
        warp_cubic(data, warped, output_to_source, fill);
        return;
    }
    cv::warpAffine(data, warped, output_to_source, warped.size(),
                   cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(fill));
}

}  // namespace

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source,
                        cv::Size target_size) {
    check_source(source);
    if (target_size.empty()) throw InputTypeError(Side::target);
    const cv::Mat data = working_copy(source);
    cv::Mat warped = large_mat(target_size, data.type());
    warp(transform, data, warped);
    return warped;
}

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source,
                        const cv::Mat& target) {
    if (target.dims > 2) throw InputTypeError(Side::target);
    return apply_transform(transform, source, target.size());
}

void apply_transform_into(const SimilarityTransform& transform, const cv::Mat& source,
                          cv::Mat& destination) {
    check_source(source);
    if (destination.empty() || destination.dims != 2 || destination.channels() != 1) {
        throw InputTypeError(Side::target);
    }
    const cv::Mat data = working_copy(source);
    if (destination.type() == data.type()) {
        // The output written in place: no frame-sized intermediate, no copy.
        warp(transform, data, destination);
        return;
    }
    cv::Mat warped = large_mat(destination.size(), data.type());
    warp(transform, data, warped);
    warped.convertTo(destination, destination.depth());
}

}  // namespace stelmatch
