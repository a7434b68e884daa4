#include "hot_pixels.h"

#include "calibration/pattern_cells.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
// How far above its neighbours, in the master's own noise, a hot pixel stands. Amp
// glow and vignetting change slowly from one pixel to the next and never reach it.
constexpr double HOT_PIXEL_SIGMAS = 8;
constexpr double MAD_TO_SIGMA = 1.4826;
// A noiseless master (simulated, or of a camera that clips its noise) still needs a step.
constexpr double SMALLEST_STEP_SHARE = 1e-3;
}  // namespace

int count_hot_pixels(const cv::Mat& pixels, int planes, const QString& bayer_pattern) {
    int hot = 0;
    for (const PatternCell& cell : pattern_cells(planes, bayer_pattern)) {
        const cv::Mat values = cell_pixels(pixels, planes, cell);
        if (values.rows < 3 || values.cols < 3) continue;
        // Above the brightest of its eight neighbours: a slope (amp glow, vignetting) never is.
        cv::Mat ring = cv::Mat::ones(3, 3, CV_8U);
        ring.at<std::uint8_t>(1, 1) = 0;
        cv::Mat brightest_neighbour;
        cv::dilate(values, brightest_neighbour, ring);
        const cv::Mat residual = values - brightest_neighbour;
        cv::Mat median_neighbour;
        cv::medianBlur(values, median_neighbour, 3);
        const cv::Mat spread = cv::abs(values - median_neighbour);
        const double sigma = MAD_TO_SIGMA * median_of(spread);
        const double level = std::abs(median_of(values));
        const double step = HOT_PIXEL_SIGMAS * std::max(sigma, SMALLEST_STEP_SHARE * std::max(level, 1.0));
        hot += cv::countNonZero(residual > step);
    }
    return hot;
}

}  // namespace nightloom
