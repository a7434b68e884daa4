#include "finite_median.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace stelmatch {

namespace {

// Selecting the median of a full frame directly costs far more than warping it. Instead, the
// median of a sparse sample brackets the true one; a single parallel pass counts the values
// below the bracket and gathers the few inside it, where the selection is cheap. Should the
// sample mislead (the median falls outside the bracket), the pass is repeated with the
// widest bracket, from the lowest to the highest finite value, which always holds it.
constexpr std::size_t SAMPLE_SIZE = 1 << 16;
// Half-width of the bracket in ranks, as a fraction of the count: some five standard
// deviations of the sample median's rank.
constexpr double BRACKET = 0.01;

template <typename T>
struct Bracketed {
    std::uint64_t count = 0;  // finite values
    std::uint64_t below = 0;  // finite values under the bracket
    std::vector<T> inside;    // values within the bracket, inclusive
};

// Counts of one row's values around the bracket.
struct RowCounts {
    std::uint32_t below = 0;
    std::uint32_t above = 0;
    std::uint32_t infinite = 0;           // either sign
    std::uint32_t negative_infinite = 0;
};

// low and high are finite, so that ordered comparisons alone sort every value: NaN falls
// nowhere, −∞ below and +∞ above, and the two infinities are counted to be taken out again.
// Values inside the bracket are appended to inside. Float rows go through the vector unit,
// whose lanes hold a value inside the bracket only now and then: those lanes alone are looked at.
template <typename T>
RowCounts scan_row(const T* values, int n, T low, T high, std::vector<T>& inside) {
    constexpr T infinity = std::numeric_limits<T>::infinity();
    RowCounts counts;
    int i = 0;
#if CV_SIMD
    if constexpr (std::is_same_v<T, float>) {
        constexpr int lanes = cv::v_float32::nlanes;
        const cv::v_float32 v_low = cv::vx_setall_f32(low), v_high = cv::vx_setall_f32(high),
                            v_inf = cv::vx_setall_f32(infinity), v_minus_inf = cv::vx_setall_f32(-infinity);
        cv::v_int32 below = cv::vx_setzero_s32(), above = below, infinite = below, negative_infinite = below;
        for (; i + lanes <= n; i += lanes) {
            const cv::v_float32 v = cv::vx_load(values + i);
            // A true mask is all ones, -1 as an integer.
            below -= cv::v_reinterpret_as_s32(v < v_low);
            above -= cv::v_reinterpret_as_s32(v > v_high);
            infinite -= cv::v_reinterpret_as_s32(cv::v_abs(v) == v_inf);
            negative_infinite -= cv::v_reinterpret_as_s32(v == v_minus_inf);
            if (cv::v_check_any((v >= v_low) & (v <= v_high)))
                for (int k = i; k < i + lanes; ++k)
                    if (values[k] >= low && values[k] <= high) inside.push_back(values[k]);
        }
        counts.below = static_cast<std::uint32_t>(cv::v_reduce_sum(below));
        counts.above = static_cast<std::uint32_t>(cv::v_reduce_sum(above));
        counts.infinite = static_cast<std::uint32_t>(cv::v_reduce_sum(infinite));
        counts.negative_infinite = static_cast<std::uint32_t>(cv::v_reduce_sum(negative_infinite));
    }
#endif
    for (; i < n; ++i) {
        const T value = values[i];
        counts.below += value < low;
        counts.above += value > high;
        counts.infinite += std::abs(value) == infinity;
        counts.negative_infinite += value == -infinity;
        if (value >= low && value <= high) inside.push_back(value);
    }
    return counts;
}

template <typename T>
Bracketed<T> bracket(const cv::Mat& plane, T low, T high) {
    const int stripes = std::clamp(plane.rows / 64, 1, 8);
    std::vector<Bracketed<T>> partial(static_cast<std::size_t>(stripes));
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            Bracketed<T>& part = partial[static_cast<std::size_t>(stripe)];
            for (int row = plane.rows * stripe / stripes; row < plane.rows * (stripe + 1) / stripes;
                 ++row) {
                const std::size_t before = part.inside.size();
                const RowCounts counts = scan_row(plane.ptr<T>(row), plane.cols, low, high, part.inside);
                part.below += counts.below - counts.negative_infinite;
                part.count += counts.below + counts.above - counts.infinite + (part.inside.size() - before);
            }
        }
    });
    Bracketed<T> total;
    for (Bracketed<T>& part : partial) {
        total.count += part.count;
        total.below += part.below;
        total.inside.insert(total.inside.end(), part.inside.begin(), part.inside.end());
    }
    return total;
}

// The value of the given rank within values (which it reorders).
template <typename T>
T select(std::vector<T>& values, std::uint64_t rank) {
    const auto nth = values.begin() + static_cast<std::ptrdiff_t>(rank);
    std::nth_element(values.begin(), nth, values.end());
    return *nth;
}

template <typename T>
std::vector<T> sample(const cv::Mat& plane) {
    const std::size_t total = plane.total();
    const std::size_t stride = std::max<std::size_t>(1, total / SAMPLE_SIZE);
    std::vector<T> values;
    values.reserve(total / stride + 1);
    for (std::size_t i = 0; i < total; i += stride) {
        const T value = plane.at<T>(static_cast<int>(i / plane.cols), static_cast<int>(i % plane.cols));
        if (std::isfinite(value)) values.push_back(value);
    }
    return values;
}

template <typename T>
std::optional<double> median_of(const cv::Mat& plane) {
    constexpr T lowest = std::numeric_limits<T>::lowest();
    constexpr T highest = std::numeric_limits<T>::max();
    T low = lowest;
    T high = highest;
    if (std::vector<T> values = sample<T>(plane); !values.empty()) {
        const double n = static_cast<double>(values.size() - 1);
        low = select(values, static_cast<std::uint64_t>(std::floor(n * (0.5 - BRACKET))));
        high = select(values, static_cast<std::uint64_t>(std::ceil(n * (0.5 + BRACKET))));
    }
    for (bool bounded : {true, false}) {
        Bracketed<T> found = bounded ? bracket(plane, low, high) : bracket(plane, lowest, highest);
        if (found.count == 0) return std::nullopt;
        const std::uint64_t lower = (found.count - 1) / 2;
        const std::uint64_t upper = found.count / 2;
        if (lower < found.below || upper >= found.below + found.inside.size()) continue;
        const double lower_value = select(found.inside, lower - found.below);
        if (upper == lower) return lower_value;
        // nth_element left every value above the lower one after it.
        const auto after =
            found.inside.begin() + static_cast<std::ptrdiff_t>(lower - found.below) + 1;
        return (lower_value + *std::min_element(after, found.inside.end())) / 2.0;
    }
    return std::nullopt;  // unreachable: the widest bracket holds every finite value
}

}  // namespace

std::optional<double> finite_median(const cv::Mat& array) {
    CV_Assert(array.dims == 2 && array.channels() == 1);
    switch (array.depth()) {
    case CV_32F:
        return median_of<float>(array);
    case CV_64F:
        return median_of<double>(array);
    default: {
        // Every 8-, 16- and 32-bit integer is exact as a double.
        cv::Mat wide;
        array.convertTo(wide, CV_64F);
        return median_of<double>(wide);
    }
    }
}

}  // namespace stelmatch
