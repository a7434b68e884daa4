#include "finite_median.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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

// low and high are finite, so that ordered comparisons alone sort every value: NaN falls
// nowhere, −∞ below and +∞ above, and the two infinities are counted to be taken out again.
// Branch-free: half the values fall below the bracket at random, which the processor would
// mispredict half the time; the counting loop vectorises.
template <typename T>
Bracketed<T> bracket(const cv::Mat& plane, T low, T high) {
    constexpr T infinity = std::numeric_limits<T>::infinity();
    const int stripes = std::clamp(plane.rows / 64, 1, 8);
    std::vector<Bracketed<T>> partial(static_cast<std::size_t>(stripes));
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            Bracketed<T>& part = partial[static_cast<std::size_t>(stripe)];
            std::vector<T> row_buffer(static_cast<std::size_t>(plane.cols));
            for (int row = plane.rows * stripe / stripes; row < plane.rows * (stripe + 1) / stripes;
                 ++row) {
                const T* values = plane.ptr<T>(row);
                const T* end = values + plane.cols;
                std::uint32_t below = 0;
                std::uint32_t above = 0;
                std::uint32_t infinite = 0;
                std::uint32_t negative_infinite = 0;
                for (const T* value = values; value != end; ++value) {
                    below += *value < low;
                    above += *value > high;
                    infinite += std::abs(*value) == infinity;
                    negative_infinite += *value == -infinity;
                }
                // Every value is written, and kept by moving on when inside the bracket.
                std::size_t kept = 0;
                for (const T* value = values; value != end; ++value) {
                    row_buffer[kept] = *value;
                    kept += (*value >= low) & (*value <= high);
                }
                part.inside.insert(part.inside.end(), row_buffer.begin(),
                                   row_buffer.begin() + static_cast<std::ptrdiff_t>(kept));
                part.below += below - negative_infinite;
                part.count += below + above - infinite + kept;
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
