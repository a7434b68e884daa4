#include "star_shape.h"

#include <stelmatch/stelmatch.h>
#include "centroid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace stelmatch {

namespace {

constexpr int MAX_ITERATIONS = 30;
constexpr double CONVERGED = 1e-3;
constexpr double START_SIGMA = 1.5;
// A weight narrower than this sees too few pixels of an undersampled star: centred on a pixel,
// it would shrink onto that pixel alone. The weight's narrowing is divided out whatever its width.
constexpr double MIN_WEIGHT_SIGMA = 1.0;
// The box reaches this many weight widths from the centre: beyond, the weight is below 1/3000.
constexpr double BOX_REACH_SIGMAS = 4.0;
constexpr int MIN_HALF_BOX = 5;
constexpr int MAX_HALF_BOX = 40;
// A centre that wanders further than this from the position given is another object.
constexpr double MAX_CENTRE_SHIFT_PX = 2.0;
// Pixels this close to the box's brightest make a flat top when there are enough of them.
constexpr double FLAT_TOP_FRACTION = 0.005;
constexpr int FLAT_TOP_PIXELS = 4;
// The variance of a pixel's own square, which every star image is convolved with.
constexpr double PIXEL_VARIANCE = 1.0 / 12.0;

double median_of_border(const cv::Mat& patch) {
    std::vector<float> border = border_of(patch);
    return median_in_place(border);
}

bool has_flat_top(const cv::Mat& patch) {
    double lowest = 0.0;
    double highest = 0.0;
    cv::minMaxLoc(patch, &lowest, &highest);
    const double near_top = highest - FLAT_TOP_FRACTION * std::max(std::abs(highest), highest - lowest);
    return cv::countNonZero(patch >= near_top) >= FLAT_TOP_PIXELS;
}

struct Window {
    cv::Point2d centre;
    double sigma = START_SIGMA;
};

}  // namespace

std::optional<StarMoments> measure_star(const cv::Mat& image, cv::Point2d position) {
    if (image.empty() || image.dims != 2 || image.channels() != 1) return std::nullopt;
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return std::nullopt;
    const cv::Rect frame(0, 0, image.cols, image.rows);
    Window window{position};
    StarMoments weighted;
    for (int iteration = 0; iteration < MAX_ITERATIONS; ++iteration) {
        const int half =
            std::clamp(static_cast<int>(std::ceil(BOX_REACH_SIGMAS * window.sigma)), MIN_HALF_BOX, MAX_HALF_BOX);
        const cv::Point corner(static_cast<int>(std::lround(window.centre.x)) - half,
                               static_cast<int>(std::lround(window.centre.y)) - half);
        const cv::Rect box(corner.x, corner.y, 2 * half + 1, 2 * half + 1);
        if ((box & frame) != box) return std::nullopt;
        cv::Mat patch;
        image(box).convertTo(patch, CV_32F);
        if (!cv::checkRange(patch)) return std::nullopt;
        if (iteration == 0 && has_flat_top(patch)) return std::nullopt;
        const double background = median_of_border(patch);

        double total = 0.0;
        double sum_x = 0.0;
        double sum_y = 0.0;
        double sum_xx = 0.0;
        double sum_yy = 0.0;
        double sum_xy = 0.0;
        const double inverse_two_variance = 1.0 / (2.0 * window.sigma * window.sigma);
        for (int row = 0; row < patch.rows; ++row) {
            const float* line = patch.ptr<float>(row);
            const double dy = corner.y + row - window.centre.y;
            for (int col = 0; col < patch.cols; ++col) {
                const double dx = corner.x + col - window.centre.x;
                const double light = (line[col] - background) * std::exp(-(dx * dx + dy * dy) * inverse_two_variance);
                total += light;
                sum_x += light * dx;
                sum_y += light * dy;
                sum_xx += light * dx * dx;
                sum_yy += light * dy * dy;
                sum_xy += light * dx * dy;
            }
        }
        if (!(total > 0.0)) return std::nullopt;
        const cv::Point2d shift(sum_x / total, sum_y / total);
        weighted = {sum_xx / total - shift.x * shift.x, sum_yy / total - shift.y * shift.y,
                    sum_xy / total - shift.x * shift.y};
        window.centre += shift;
        if (cv::norm(window.centre - position) > MAX_CENTRE_SHIFT_PX) return std::nullopt;
        // Matched to a round Gaussian star, the weight's width is the star's own: the weighted
        // variance is then half of it on each axis.
        const double matched = weighted.xx + weighted.yy;
        if (!(matched > 0.0)) return std::nullopt;
        const double sigma = std::sqrt(matched);
        const double weight_sigma = window.sigma;
        const bool settled =
            std::abs(std::max(sigma, MIN_WEIGHT_SIGMA) - window.sigma) < CONVERGED && cv::norm(shift) < CONVERGED;
        window.sigma = std::clamp(sigma, MIN_WEIGHT_SIGMA, static_cast<double>(MAX_HALF_BOX) / BOX_REACH_SIGMAS);
        if (settled) {
            // The star's covariance C from the weighted one M and the weight's W = w² I:
            // M⁻¹ = C⁻¹ + W⁻¹.
            const cv::Matx22d measured(weighted.xx, weighted.xy, weighted.xy, weighted.yy);
            const cv::Matx22d star_inverse =
                measured.inv() - cv::Matx22d::eye() * (1.0 / (weight_sigma * weight_sigma));
            if (cv::determinant(star_inverse) <= 0.0 || star_inverse(0, 0) <= 0.0) return std::nullopt;
            const cv::Matx22d star = star_inverse.inv();
            const StarMoments moments{star(0, 0) - PIXEL_VARIANCE, star(1, 1) - PIXEL_VARIANCE, star(0, 1)};
            if (moments.xx <= 0.0 || moments.yy <= 0.0 || moments.xx * moments.yy <= moments.xy * moments.xy)
                return std::nullopt;
            return moments;
        }
    }
    return std::nullopt;
}

namespace {

double median_in_place(std::vector<double>& values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

}  // namespace

std::optional<StarShapes> measure_star_shapes(const cv::Mat& image, const ControlPoints& positions) {
    constexpr double FWHM_PER_SIGMA = 2.3548200450309493;  // 2 √(2 ln 2)
    std::vector<double> widths;
    std::vector<double> eccentricities;
    for (const cv::Point2d& position : positions) {
        const std::optional<StarMoments> star = measure_star(image, position);
        if (!star) continue;
        // The axes' variances: the eigenvalues of the covariance.
        const double mean = 0.5 * (star->xx + star->yy);
        const double spread = std::sqrt(0.25 * (star->xx - star->yy) * (star->xx - star->yy) + star->xy * star->xy);
        const double major = mean + spread;
        const double minor = std::max(mean - spread, 0.0);
        widths.push_back(FWHM_PER_SIGMA * std::sqrt(mean));
        eccentricities.push_back(std::sqrt(1.0 - minor / major));
    }
    if (widths.empty()) return std::nullopt;
    const std::size_t measured = widths.size();
    return StarShapes{median_in_place(widths), median_in_place(eccentricities), measured};
}

}  // namespace stelmatch
