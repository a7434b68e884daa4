// Demosaicing of a 4144 x 2822 16-bit RGGB frame of sharp stars (Gaussian, FWHM 2.1 px, as a
// one-shot colour camera samples a good night): the time of each of OpenCV's demosaicing
// methods that takes 16-bit data, and the mean FWHM of the stars it gives (in the green plane
// and in the red one, which sees only one photosite in four), against 2.1 px in the sky.

#include "star_field.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>

namespace {

const cv::Size FRAME(4144, 2822);
constexpr double STAR_SIGMA = 0.9;

struct Field {
    cv::Mat mosaic;
    std::vector<cv::Point2d> stars;
};

// Stars of every colour point-sampled through an RGGB filter on a dark sky.
const Field& field() {
    static const Field made = [] {
        const std::vector<stelmatch::testing::Star> stars =
            stelmatch::testing::random_stars(1500, cv::Rect2d(20, 20, FRAME.width - 40, FRAME.height - 40), 3, 2e4, 2e5);
        std::array<cv::Mat, 3> planes;
        const std::array<double, 3> colour{0.8, 1.0, 0.6};
        for (std::size_t k = 0; k < 3; ++k) {
            std::vector<stelmatch::testing::Star> tinted = stars;
            for (auto& star : tinted) star.flux *= colour[k];
            planes[k] = stelmatch::testing::render(FRAME, tinted, {500.0, 8.0, STAR_SIGMA, 20 + k});
        }
        Field field;
        field.mosaic = cv::Mat(FRAME, CV_16U);
        for (int row = 0; row < FRAME.height; ++row) {
            for (int col = 0; col < FRAME.width; ++col) {
                const std::size_t k = row % 2 == 0 ? (col % 2 == 0 ? 0 : 1) : (col % 2 == 0 ? 1 : 2);
                field.mosaic.at<std::uint16_t>(row, col) = cv::saturate_cast<std::uint16_t>(planes[k].at<float>(row, col));
            }
        }
        for (const auto& star : stars) field.stars.push_back(star.position);
        return field;
    }();
    return made;
}

// FWHM of a Gaussian with the star's second moments, above the median of its box's border.
double fwhm_at(const cv::Mat& plane, cv::Point2d centre) {
    constexpr int HALF = 6;
    const cv::Rect box(static_cast<int>(std::lround(centre.x)) - HALF, static_cast<int>(std::lround(centre.y)) - HALF,
                       2 * HALF + 1, 2 * HALF + 1);
    cv::Mat patch;
    plane(box).convertTo(patch, CV_64F);
    std::vector<double> border;
    for (int i = 0; i < patch.cols; ++i) {
        border.insert(border.end(), {patch.at<double>(0, i), patch.at<double>(patch.rows - 1, i), patch.at<double>(i, 0),
                                     patch.at<double>(i, patch.cols - 1)});
    }
    std::nth_element(border.begin(), border.begin() + border.size() / 2, border.end());
    patch -= border[border.size() / 2];
    double sum = 0, second = 0;
    for (int r = 0; r < patch.rows; ++r) {
        for (int c = 0; c < patch.cols; ++c) {
            const double dx = box.x + c - centre.x;
            const double dy = box.y + r - centre.y;
            sum += patch.at<double>(r, c);
            second += patch.at<double>(r, c) * (dx * dx + dy * dy);
        }
    }
    return 2.3548 * std::sqrt(second / sum / 2.0);
}

// Stars alone in their box, so that no neighbour widens them.
double mean_fwhm(const cv::Mat& rgb, int channel) {
    cv::Mat plane;
    cv::extractChannel(rgb, plane, channel);
    double total = 0;
    int count = 0;
    for (std::size_t i = 0; i < field().stars.size(); ++i) {
        const cv::Point2d star = field().stars[i];
        bool alone = star.x > 30 && star.y > 30 && star.x < FRAME.width - 30 && star.y < FRAME.height - 30;
        for (std::size_t j = 0; alone && j < field().stars.size(); ++j) {
            alone = j == i || cv::norm(field().stars[j] - star) > 15;
        }
        if (!alone) continue;
        total += fwhm_at(plane, star);
        ++count;
    }
    return total / count;
}

void BM_Demosaic(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    const cv::Mat& mosaic = field().mosaic;  // made before the timing starts
    cv::Mat rgb;
    for (auto _ : state) cv::cvtColor(mosaic, rgb, code);
    state.counters["fwhm_green_px"] = mean_fwhm(rgb, 1);
    state.counters["fwhm_red_px"] = mean_fwhm(rgb, 0);
}
BENCHMARK(BM_Demosaic)
    ->ArgName("code")
    ->Arg(cv::COLOR_BayerBG2RGB)
    ->Arg(cv::COLOR_BayerBG2RGB_EA)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
