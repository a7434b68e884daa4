#include "clipped_mean.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
// Each round can only leave out more values; a handful of rounds settles any real pixel.
constexpr int MOST_ROUNDS = 5;
// Pixels handed to a worker at a time: enough to amortise the hand-over.
constexpr std::size_t PIXELS_PER_TASK = 4096;
constexpr double MAD_TO_SIGMA = 1.4826;

// Up to this many frames a value's rank is counted against all the others: no branch to
// mispredict and a loop the compiler vectorises, several times faster than a selection that
// partitions, whose every comparison is a coin toss on noisy values.
constexpr std::size_t MOST_COUNTED = 64;

// The k-th smallest of values[0, count).
float kth_smallest(float* values, std::size_t count, std::size_t k) {
    if (count > MOST_COUNTED) {
        std::nth_element(values, values + k, values + count);
        return values[k];
    }
    const int rank = static_cast<int>(k);
    for (std::size_t i = 0; i < count; ++i) {
        const float candidate = values[i];
        // 32-bit counts: twice the lanes of 64-bit ones in the vectorised loop.
        int below = 0;
        int equal = 0;
        for (std::size_t j = 0; j < count; ++j) {
            below += values[j] < candidate;
            equal += values[j] == candidate;
        }
        if (below <= rank && rank < below + equal) return candidate;
    }
    return values[k];  // only NaN among the values gets here
}

std::vector<float>& scratch_deviations() {
    thread_local std::vector<float> deviations;
    return deviations;
}
}  // namespace

float clipped_mean(const float* values, std::size_t stride, int count, double kappa, std::vector<float>& scratch) {
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) scratch[i] = values[i * stride];
    std::size_t kept = scratch.size();
    std::vector<float>& deviations = scratch_deviations();
    for (int round = 0; round < MOST_ROUNDS && kept > 2; ++round) {
        const auto begin = scratch.begin();
        const auto end = begin + static_cast<std::ptrdiff_t>(kept);
        const float median = kth_smallest(scratch.data(), kept, kept / 2);
        // The spread from the median absolute deviation: an outlier among a few frames inflates
        // the standard deviation so much that it would never lie beyond kappa of it.
        deviations.resize(kept);
        for (std::size_t i = 0; i < kept; ++i) deviations[i] = std::abs(scratch[i] - median);
        const double limit = kappa * MAD_TO_SIGMA * kth_smallest(deviations.data(), kept, kept / 2);
        const auto still_end =
            std::partition(begin, end, [&](float value) { return std::abs(value - median) <= limit; });
        const auto still_kept = static_cast<std::size_t>(still_end - begin);
        if (still_kept == kept || still_kept == 0) break;
        kept = still_kept;
    }
    double sum = 0;
    for (std::size_t i = 0; i < kept; ++i) sum += scratch[i];
    return static_cast<float>(sum / static_cast<double>(kept));
}

void combine_clipped(const float* values, int count, std::size_t pixels, double kappa, float* out) {
    const int tasks = static_cast<int>((pixels + PIXELS_PER_TASK - 1) / PIXELS_PER_TASK);
    cv::parallel_for_(cv::Range(0, tasks), [&](const cv::Range& range) {
        std::vector<float> scratch;
        const std::size_t first = static_cast<std::size_t>(range.start) * PIXELS_PER_TASK;
        const std::size_t last = std::min(pixels, static_cast<std::size_t>(range.end) * PIXELS_PER_TASK);
        for (std::size_t pixel = first; pixel < last; ++pixel)
            out[pixel] = clipped_mean(values + pixel, pixels, count, kappa, scratch);
    });
}

}  // namespace nightloom
