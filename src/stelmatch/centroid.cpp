/*
 * Finds a star near a guessed position and refines it to a fraction of a pixel. A float copy of
 * the surrounding box supplies the background and noise from its border, then a search for the
 * brightest block gives the starting pixel. From there a Gaussian window moves with the estimate
 * until the steps become tiny. All intermediate work is in box coordinates, turned back into image
 * coordinates on return; a failed check at any stage yields nothing.
 */
#include "centroid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stelmatch {

float median_in_place(std::vector<float>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

std::vector<float> border_of(const cv::Mat& patch) {
    std::vector<float> border;
    const int last_row = patch.rows - 1;
    const int last_col = patch.cols - 1;
    // The columns loop takes the corners, so the rows loop skips the first and last row; a 37 by
    // 37 patch gives 74 + 70 = 144 values.
    for (int col = 0; col <= last_col; ++col) {
        border.push_back(patch.at<float>(0, col));
        border.push_back(patch.at<float>(last_row, col));
    }
    for (int row = 1; row < last_row; ++row) {
        border.push_back(patch.at<float>(row, 0));
        border.push_back(patch.at<float>(row, last_col));
    }
    return border;
}

namespace {

// With a pixel noise of 2, the block must exceed nine times the background by more than 5 * 3 * 2
// = 30.
constexpr double MIN_PEAK_SIGNIFICANCE = 5.0;
constexpr int MAX_ITERATIONS = 30;
constexpr double CONVERGED = 1e-4;
// The window is cut where its weight has fallen below 1/3000 of the centre's (a square).
constexpr double WINDOW_REACH_SIGMAS = 4.0;

// Reads one pixel around (row, col) unchecked, so the caller must stay off the patch's rim.
float block_sum(const cv::Mat& patch, int row, int col) {
    float sum = 0.0F;
    for (int r = row - 1; r <= row + 1; ++r) {
        const float* line = patch.ptr<float>(r);
        sum += line[col - 1] + line[col] + line[col + 1];
    }
    return sum;
}

}  // namespace

std::optional<cv::Point2d> recentre(const cv::Mat& image, cv::Point2d guess, int search_radius, double sigma) {
    // Comes before the rounding, which has no meaning for a NaN or infinite guess; the negated
    // test also rejects a NaN sigma.
    if (!std::isfinite(guess.x) || !std::isfinite(guess.y) || !(sigma > 0)) return std::nullopt;
    const int reach = static_cast<int>(std::ceil(WINDOW_REACH_SIGMAS * sigma));
    // Room for the peak's offset, the centroid's drift of up to reach and the window's own reach.
    // With search_radius 5 and sigma 1.5, reach is 6 and half is 18.
    const int half = search_radius + 2 * reach + 1;
    const cv::Point centre(static_cast<int>(std::lround(guess.x)), static_cast<int>(std::lround(guess.y)));
    const cv::Rect box(centre.x - half, centre.y - half, 2 * half + 1, 2 * half + 1);
    if ((box & cv::Rect(0, 0, image.cols, image.rows)) != box) return std::nullopt;
    cv::Mat patch;
    image(box).convertTo(patch, CV_32F);
    // A NaN would break the ordering that the medians rely on.
    if (!cv::checkRange(patch)) return std::nullopt;

    std::vector<float> border = border_of(patch);
    const float background = median_in_place(border);
    for (float& value : border) value = std::abs(value - background);
    // 1.4826 turns the median absolute deviation into a standard deviation for Gaussian noise, and
    // a few stray stars on the border hardly move it.
    const double noise = 1.4826 * median_in_place(border);

    cv::Point peak(half, half);
    float brightest = -INFINITY;
    for (int row = half - search_radius; row <= half + search_radius; ++row) {
        for (int col = half - search_radius; col <= half + search_radius; ++col) {
            const float sum = block_sum(patch, row, col);
            if (sum > brightest) {
                brightest = sum;
                peak = {col, row};
            }
        }
    }
    // A flat patch also ends here, since ties keep the first block, a corner of the search area.
    if (std::abs(peak.x - half) == search_radius || std::abs(peak.y - half) == search_radius) return std::nullopt;
    // The noise of a sum of 9 pixels is 3 times a pixel's.
    if (!(brightest - 9.0 * background > MIN_PEAK_SIGNIFICANCE * 3.0 * noise)) return std::nullopt;

    patch -= background;
    const double inverse_two_variance = 1.0 / (2.0 * sigma * sigma);
    // One more than 2 * reach + 1, so that a position between pixels has at least reach pixels on
    // both sides.
    const int width = 2 * reach + 2;
    // The Gaussian window is separable: one row and one column of weights per step.
    std::vector<double> column_weights(static_cast<std::size_t>(width));
    std::vector<double> row_weights(static_cast<std::size_t>(width));
    cv::Point2d position(peak);
    // For a star as wide as the window and 0.4 pixels away, the weighted mean offset is 0.2, hence
    // the doubling below. Other profiles need several passes; after the last one the position is
    // returned as it stands.
    for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
        const int first_row = static_cast<int>(std::floor(position.y)) - reach;
        const int first_col = static_cast<int>(std::floor(position.x)) - reach;
        for (int i = 0; i < width; ++i) {
            const double dx = first_col + i - position.x;
            const double dy = first_row + i - position.y;
            column_weights[static_cast<std::size_t>(i)] = std::exp(-dx * dx * inverse_two_variance);
            row_weights[static_cast<std::size_t>(i)] = std::exp(-dy * dy * inverse_two_variance);
        }
        double weight_sum = 0.0;
        cv::Point2d moment(0.0, 0.0);
        for (int j = 0; j < width; ++j) {
            const float* line = patch.ptr<float>(first_row + j) + first_col;
            double line_sum = 0.0;
            double line_moment = 0.0;
            for (int i = 0; i < width; ++i) {
                const double weighted = column_weights[static_cast<std::size_t>(i)] * line[i];
                line_sum += weighted;
                line_moment += weighted * (first_col + i - position.x);
            }
            const double row_weight = row_weights[static_cast<std::size_t>(j)];
            weight_sum += row_weight * line_sum;
            moment += cv::Point2d(row_weight * line_moment, row_weight * line_sum * (first_row + j - position.y));
        }
        // Background-subtracted pixels can be negative, so the sum may be too.
        if (!(weight_sum > 0)) return std::nullopt;
        // Twice the weighted first moment: the step that lands on a Gaussian star's centre.
        const cv::Point2d step = moment * (2.0 / weight_sum);
        position += step;
        // Also keeps the next pass's window inside the patch, whose size allows for just this
        // drift.
        if (std::abs(position.x - peak.x) > reach || std::abs(position.y - peak.y) > reach) return std::nullopt;
        if (std::hypot(step.x, step.y) < CONVERGED) break;
    }
    return position + cv::Point2d(box.tl());
}

}  // namespace stelmatch
