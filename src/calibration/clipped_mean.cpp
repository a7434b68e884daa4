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
        const auto middle = begin + static_cast<std::ptrdiff_t>(kept / 2);
        std::nth_element(begin, middle, end);
        const float median = *middle;
        // The spread from the median absolute deviation: an outlier among a few frames inflates
        // the standard deviation so much that it would never lie beyond kappa of it.
        deviations.resize(kept);
        for (std::size_t i = 0; i < kept; ++i) deviations[i] = std::abs(scratch[i] - median);
        const auto deviation_middle = deviations.begin() + static_cast<std::ptrdiff_t>(kept / 2);
        std::nth_element(deviations.begin(), deviation_middle, deviations.end());
        const double limit = kappa * MAD_TO_SIGMA * *deviation_middle;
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
