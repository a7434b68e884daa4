#include "statistics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace nightloom {

namespace {

// Above this many values, a selection counts their leading bits first: nth_element's
// partitions mispredict most of their branches, and selecting among the background's noise
// samples was the larger part of each of its mask passes.
constexpr std::size_t COUNTED_SELECTION_FROM = 2048;
constexpr int COUNTED_BITS = 11;

template <typename T>
T selected(std::span<T> values, std::size_t rank) {
    const auto place = values.begin() + static_cast<std::ptrdiff_t>(rank);
    std::nth_element(values.begin(), place, values.end());
    return *place;
}

// The smallest value ranked above the given rank, once that rank's value is known: the value
// itself when it repeats beyond the rank, else the least value greater than it.
template <typename T>
T next_ranked(std::span<const T> values, std::size_t rank, T value) {
    std::size_t not_greater = 0;
    T above = std::numeric_limits<T>::infinity();
    for (const T v : values) {
        not_greater += v <= value;
        if (v > value) above = std::min(above, v);
    }
    return not_greater > rank + 1 ? value : above;
}

template <typename T>
std::pair<T, T> rank_and_next(std::span<T> values, std::size_t rank) {
    const T low = value_of_rank(values, rank);
    return {low, rank + 1 < values.size() ? next_ranked<T>(values, rank, low) : low};
}

template <typename T>
double quantile(std::span<T> values, double q) {
    if (values.empty()) return 0;
    const double position = std::clamp(q, 0.0, 1.0) * static_cast<double>(values.size() - 1);
    const auto rank = static_cast<std::size_t>(position);
    const double fraction = position - static_cast<double>(rank);
    if (fraction == 0) return value_of_rank(values, rank);
    const auto [low, high] = rank_and_next(values, rank);
    return low + fraction * (static_cast<double>(high) - low);
}

}  // namespace

std::uint32_t ordered_bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x80000000u ? ~bits : bits | 0x80000000u;
}

float from_ordered_bits(std::uint32_t ordered) {
    const std::uint32_t bits = ordered & 0x80000000u ? ordered & 0x7fffffffu : ~ordered;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float value_of_rank(std::span<float> values, std::size_t rank) {
    if (values.size() < COUNTED_SELECTION_FROM) return selected(values, rank);
    constexpr int shift = 32 - COUNTED_BITS;
    std::vector<std::uint32_t> counts(std::size_t{1} << COUNTED_BITS, 0);
    for (const float v : values) ++counts[ordered_bits(v) >> shift];
    std::uint32_t bucket = 0;
    std::size_t below = 0;
    while (below + counts[bucket] <= rank) below += counts[bucket++];
    // The values of the bucket holding the rank, swapped to the front without a branch.
    std::size_t gathered = 0;
    for (float& v : values) {
        const float value = v;
        v = values[gathered];
        values[gathered] = value;
        gathered += (ordered_bits(value) >> shift) == bucket;
    }
    return selected(values.first(gathered), rank - below);
}

double value_of_rank(std::span<double> values, std::size_t rank) { return selected(values, rank); }

std::pair<float, float> values_of_rank_and_next(std::span<float> values, std::size_t rank) {
    return rank_and_next(values, rank);
}

double quantile_of(std::span<float> values, double q) { return quantile(values, q); }
double quantile_of(std::span<double> values, double q) { return quantile(values, q); }

double median_of(std::span<float> values) { return quantile(values, 0.5); }
double median_of(std::span<double> values) { return quantile(values, 0.5); }

double median_of_sorted(std::span<const float> sorted) {
    if (sorted.empty()) return 0;
    const std::size_t n = sorted.size();
    return (static_cast<double>(sorted[(n - 1) / 2]) + sorted[n / 2]) / 2;
}

double sigma_from_deviations(std::span<float> values, double centre) {
    for (float& v : values) v = static_cast<float>(std::abs(v - centre));
    return MAD_TO_SIGMA * median_of(values);
}

}  // namespace nightloom
