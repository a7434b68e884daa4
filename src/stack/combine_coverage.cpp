/*
 * Describes a frame's coverage as one half-open column span per stack row, so later loops can skip
 * pixels without data. For a warped frame, each row gives two linear inequalities in x, one per
 * source axis, and the span is where both solutions meet the output's width. The other helpers
 * split an array into planes and mark pixels that are finite in all of them.
 */
#include "combine_coverage.h"

#include "model/array_utils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nightloom::combine {

namespace {

// The real x for which low ≤ slope·x + offset ≤ high, as [first, last] (empty when first > last).
std::pair<double, double> solve_between(double slope, double offset, double low, double high) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // With almost no slope the value barely depends on x, so the offset alone decides between the
    // whole line and nothing, and no division by nearly zero happens.
    if (std::abs(slope) < 1e-12) {
        if (offset >= low && offset <= high) return {-infinity, infinity};
        return {infinity, -infinity};
    }
    const double a = (low - offset) / slope;
    const double b = (high - offset) / slope;
    // A negative slope swaps the two ends, hence the min and max.
    return {std::min(a, b), std::max(a, b)};
}

}  // namespace

long long covered_pixels(const Footprint& footprint) {
    long long pixels = 0;
    for (const Span& span : footprint) pixels += span.end - span.begin;
    return pixels;
}

Footprint whole_frame(cv::Size size) { return Footprint(static_cast<std::size_t>(size.height), Span{0, size.width}); }

Footprint warped_footprint(const cv::Matx33d& output_to_source, cv::Size source_size, cv::Size output_size) {
    // A hair of tolerance so that an exact shift by whole pixels keeps its border columns.
    constexpr double TOLERANCE = 1e-6;
    const double last_column = source_size.width - 1 + TOLERANCE;
    const double last_row = source_size.height - 1 + TOLERANCE;
    Footprint footprint(static_cast<std::size_t>(output_size.height));
    for (int y = 0; y < output_size.height; ++y) {
        // Only the matrix's first two rows are read, so the mapping is taken as affine. With y
        // fixed, u and v are each linear in x.
        const auto [u_first, u_last] = solve_between(
            output_to_source(0, 0), output_to_source(0, 1) * y + output_to_source(0, 2), -TOLERANCE, last_column);
        const auto [v_first, v_last] = solve_between(
            output_to_source(1, 0), output_to_source(1, 1) * y + output_to_source(1, 2), -TOLERANCE, last_row);
        const double first = std::max({u_first, v_first, 0.0});
        const double last = std::min({u_last, v_last, output_size.width - 1.0});
        // Skipping here also keeps the infinities of an empty solution away from the integer casts
        // below.
        if (first > last) continue;
        // Rounds inwards to whole columns. For u = x + 2.5 with both widths 100, x runs from 0 to
        // 96.5, giving the span 0 to 97, end excluded.
        const int begin = static_cast<int>(std::ceil(first));
        const int end = static_cast<int>(std::floor(last)) + 1;
        if (begin < end) footprint[static_cast<std::size_t>(y)] = Span{begin, end};
    }
    return footprint;
}

std::vector<cv::Mat> planes_of(const cv::Mat& data) {
    if (data.dims == 2) return {data};
    std::vector<cv::Mat> planes;
    planes.reserve(static_cast<std::size_t>(data.size[0]));
    for (int k = 0; k < data.size[0]; ++k) planes.push_back(arrays::plane(data, k));
    return planes;
}

cv::Mat initial_counts(const cv::Mat& data) {
    const std::vector<cv::Mat> planes = planes_of(data);
    // Counts start at 1 and are only ever cleared, so one non-finite plane is enough to zero a
    // pixel.
    cv::Mat counts(planes.front().size(), CV_16U, cv::Scalar(1));
    for (const cv::Mat& plane : planes) {
        CV_Assert(plane.depth() == CV_32F);
        cv::parallel_for_(cv::Range(0, plane.rows), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const float* values = plane.ptr<float>(y);
                ushort* count = counts.ptr<ushort>(y);
                for (int x = 0; x < plane.cols; ++x)
                    if (!std::isfinite(values[x])) count[x] = 0;
            }
        });
    }
    return counts;
}

}  // namespace nightloom::combine
