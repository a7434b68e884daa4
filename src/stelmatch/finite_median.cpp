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
// median of a sparse sample brackets the true one, and a parallel pass counts the values below
// the bracket and those inside it in fine bins, keeping the least and greatest value of each.
// The bin of the median's rank alone is then looked at: when it holds a single value (the
// usual case for a sky measured in whole levels, where many pixels share each value) that is
// the median; otherwise a second pass gathers the few values of that bin and selects among
// them. Should the sample mislead (the median falls outside the bracket), the values are
// gathered with the widest bracket, from the lowest to the highest finite value.
constexpr std::size_t SAMPLE_SIZE = 1 << 16;
// Half-width of the bracket in ranks, as a fraction of the count: some five standard
// deviations of the sample median's rank.
constexpr double BRACKET = 0.01;
constexpr std::size_t BINS = 4096;

// The values inside the bracket, gathered.
template <typename T>
struct Gathered {
    std::vector<T> values;
    void add(T value) { values.push_back(value); }
    void merge(Gathered&& other) { values.insert(values.end(), other.values.begin(), other.values.end()); }
};

// The values inside the bracket [low, high], counted in BINS equal bins.
template <typename T>
struct Binned {
    T low{};
    double scale = 0.0;  // bins per unit of value
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(BINS, 0);
    std::vector<T> least = std::vector<T>(BINS, std::numeric_limits<T>::max());
    std::vector<T> greatest = std::vector<T>(BINS, std::numeric_limits<T>::lowest());

    Binned(T bracket_low, T bracket_high)
        : low(bracket_low),
          scale(bracket_high > bracket_low ? BINS / (static_cast<double>(bracket_high) - bracket_low) : 0.0) {}
    void add(T value) {
        const auto bin = std::min(BINS - 1, static_cast<std::size_t>((static_cast<double>(value) - low) * scale));
        ++counts[bin];
        least[bin] = std::min(least[bin], value);
        greatest[bin] = std::max(greatest[bin], value);
    }
    void merge(Binned&& other) {
        for (std::size_t bin = 0; bin < BINS; ++bin) {
            counts[bin] += other.counts[bin];
            least[bin] = std::min(least[bin], other.least[bin]);
            greatest[bin] = std::max(greatest[bin], other.greatest[bin]);
        }
    }
};

template <typename T, typename Inside>
struct Bracketed {
    std::uint64_t count = 0;   // finite values
    std::uint64_t below = 0;   // finite values under the bracket
    std::uint64_t within = 0;  // values within the bracket, inclusive, handed to inside
    Inside inside;
};

// Counts of one row's values around the bracket.
struct RowCounts {
    std::uint32_t below = 0;
    std::uint32_t above = 0;
    std::uint32_t within = 0;
    std::uint32_t infinite = 0;  // either sign
    std::uint32_t negative_infinite = 0;
};

// low and high are finite, so that ordered comparisons alone sort every value: NaN falls
// nowhere, −∞ below and +∞ above, and the two infinities are counted to be taken out again.
// Values inside the bracket are handed to inside. Float rows go through the vector unit,
// whose lanes hold a value inside the bracket only now and then: those lanes alone are looked at.
template <typename T, typename Inside>
RowCounts scan_row(const T* values, int n, T low, T high, Inside& inside) {
    constexpr T infinity = std::numeric_limits<T>::infinity();
    RowCounts counts;
    int i = 0;
    const auto take = [&](T value) {
        if (value >= low && value <= high) {
            inside.add(value);
            ++counts.within;
        }
    };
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
                for (int k = i; k < i + lanes; ++k) take(values[k]);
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
        take(value);
    }
    return counts;
}

// One parallel pass over the plane; empty is what each stripe starts its inside from.
template <typename T, typename Inside>
Bracketed<T, Inside> bracket(const cv::Mat& plane, T low, T high, const Inside& empty) {
    const int stripes = std::clamp(plane.rows / 64, 1, 8);
    std::vector<Bracketed<T, Inside>> partial(static_cast<std::size_t>(stripes), Bracketed<T, Inside>{0, 0, 0, empty});
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            Bracketed<T, Inside>& part = partial[static_cast<std::size_t>(stripe)];
            for (int row = plane.rows * stripe / stripes; row < plane.rows * (stripe + 1) / stripes; ++row) {
                const RowCounts counts = scan_row(plane.ptr<T>(row), plane.cols, low, high, part.inside);
                part.below += counts.below - counts.negative_infinite;
                part.within += counts.within;
                part.count += counts.below + counts.above - counts.infinite + counts.within;
            }
        }
    });
    Bracketed<T, Inside> total{0, 0, 0, empty};
    for (Bracketed<T, Inside>& part : partial) {
        total.count += part.count;
        total.below += part.below;
        total.within += part.within;
        total.inside.merge(std::move(part.inside));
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

// The median of the finite values from those gathered inside a bracket, or nothing when a
// middle rank falls outside it.
template <typename T>
std::optional<double> median_of_gathered(Bracketed<T, Gathered<T>>& found) {
    std::vector<T>& inside = found.inside.values;
    const std::uint64_t lower = (found.count - 1) / 2;
    const std::uint64_t upper = found.count / 2;
    if (lower < found.below || upper >= found.below + inside.size()) return std::nullopt;
    const double lower_value = select(inside, lower - found.below);
    if (upper == lower) return lower_value;
    // nth_element left every value above the lower one after it.
    const auto after = inside.begin() + static_cast<std::ptrdiff_t>(lower - found.below) + 1;
    return (lower_value + *std::min_element(after, inside.end())) / 2.0;
}

// The value of the given rank (among the finite values) when it falls inside the binned
// bracket: read off its bin when the bin holds one value, selected among the bin's values
// gathered again otherwise.
template <typename T>
std::optional<T> value_of_rank(const cv::Mat& plane, const Bracketed<T, Binned<T>>& binned, std::uint64_t rank) {
    if (rank < binned.below) return std::nullopt;
    std::uint64_t before = binned.below;
    for (std::size_t bin = 0; bin < BINS; ++bin) {
        const std::uint64_t in_bin = binned.inside.counts[bin];
        if (rank >= before + in_bin) {
            before += in_bin;
            continue;
        }
        const T least = binned.inside.least[bin];
        const T greatest = binned.inside.greatest[bin];
        if (least == greatest) return least;
        Bracketed<T, Gathered<T>> found = bracket(plane, least, greatest, Gathered<T>{});
        return select(found.inside.values, rank - found.below);
    }
    return std::nullopt;
}

template <typename T>
std::optional<double> median_of_sample(const cv::Mat& plane) {
    std::vector<T> values = sample<T>(plane);
    if (values.empty()) return std::nullopt;
    const std::uint64_t lower = (values.size() - 1) / 2;
    const double lower_value = select(values, lower);
    if (values.size() % 2) return lower_value;
    // nth_element left every value above the lower one after it.
    const auto after = values.begin() + static_cast<std::ptrdiff_t>(lower) + 1;
    return (lower_value + *std::min_element(after, values.end())) / 2.0;
}

template <typename T>
std::optional<double> median_of(const cv::Mat& plane) {
    constexpr T lowest = std::numeric_limits<T>::lowest();
    constexpr T highest = std::numeric_limits<T>::max();
    if (std::vector<T> values = sample<T>(plane); !values.empty()) {
        const double n = static_cast<double>(values.size() - 1);
        const T low = select(values, static_cast<std::uint64_t>(std::floor(n * (0.5 - BRACKET))));
        const T high = select(values, static_cast<std::uint64_t>(std::ceil(n * (0.5 + BRACKET))));
        const Bracketed<T, Binned<T>> binned = bracket(plane, low, high, Binned<T>(low, high));
        if (binned.count == 0) return std::nullopt;
        const std::optional<T> lower = value_of_rank(plane, binned, (binned.count - 1) / 2);
        const std::optional<T> upper = value_of_rank(plane, binned, binned.count / 2);
        if (lower && upper) return (static_cast<double>(*lower) + *upper) / 2.0;
    }
    Bracketed<T, Gathered<T>> everything = bracket(plane, lowest, highest, Gathered<T>{});
    if (everything.count == 0) return std::nullopt;
    return median_of_gathered(everything);
}

using Median = std::optional<double> (*)(const cv::Mat&);

// A median of a float array in its own depth, of any other as doubles: every 8-, 16- and
// 32-bit integer is exact as a double.
std::optional<double> in_own_depth(const cv::Mat& array, Median of_floats, Median of_doubles) {
    CV_Assert(array.dims == 2 && array.channels() == 1);
    switch (array.depth()) {
        case CV_32F: return of_floats(array);
        case CV_64F: return of_doubles(array);
        default: {
            cv::Mat wide;
            array.convertTo(wide, CV_64F);
            return of_doubles(wide);
        }
    }
}

}  // namespace

double middle_value(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::optional<double> sampled_finite_median(const cv::Mat& array) {
    return in_own_depth(array, median_of_sample<float>, median_of_sample<double>);
}

std::optional<double> finite_median(const cv::Mat& array) {
    return in_own_depth(array, median_of<float>, median_of<double>);
}

}  // namespace stelmatch
