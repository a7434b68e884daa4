/*
 * Estimates sky level and pixel noise per plane from a sparse grid of samples. Each sample inside
 * the footprint feeds the level's median, and its difference from a neighbour in the same row
 * feeds the noise. Medians on both sides keep a few stars from dominating.
 */
#include "combine_noise.h"

#include "model/statistics.h"

#include <algorithm>
#include <cmath>

namespace nightloom::combine {

namespace {

constexpr int PAIR_DISTANCE = 4;
constexpr int SAMPLED_COLUMNS = 800;
PlaneStatistics measure_plane(const cv::Mat& plane, const Footprint& footprint, int sampled_rows) {
    // Whole-number steps can give more rows than asked: 1000 rows with 160 sampled give a step of
    // 6. The value of sampled_rows must not be zero.
    const int row_step = std::max(1, plane.rows / sampled_rows);
    const int column_step = std::max(1, plane.cols / SAMPLED_COLUMNS);
    std::vector<float> values;
    std::vector<float> differences;
    for (int y = row_step / 2; y < plane.rows; y += row_step) {
        const Span span = footprint[static_cast<std::size_t>(y)];
        const float* row = plane.ptr<float>(y);
        for (int x = span.begin; x < span.end; x += column_step) {
            if (!std::isfinite(row[x])) continue;
            values.push_back(row[x]);
            // The partner must lie in the span too, or fill values from outside the frame would
            // enter the noise.
            if (x + PAIR_DISTANCE < span.end && std::isfinite(row[x + PAIR_DISTANCE]))
                differences.push_back(row[x] - row[x + PAIR_DISTANCE]);
        }
    }
    PlaneStatistics statistics;
    statistics.level = median_of(values);
    // A steady gradient shifts all differences alike, so taking deviations from their median
    // removes it.
    const double centre = median_of(differences);
    // A difference of two pixels carries twice one pixel's variance.
    statistics.sigma = sigma_from_deviations(differences, centre) / std::sqrt(2.0);
    return statistics;
}

}  // namespace

std::vector<PlaneStatistics> measure_planes(const cv::Mat& data, const Footprint& footprint, int sampled_rows) {
    std::vector<PlaneStatistics> statistics;
    for (const cv::Mat& plane : planes_of(data)) statistics.push_back(measure_plane(plane, footprint, sampled_rows));
    return statistics;
}

}  // namespace nightloom::combine
