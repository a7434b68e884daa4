// Demosaicing of a 4144 x 2822 16-bit RGGB frame of sharp stars (Gaussian, FWHM 2.1 px, as a
// one-shot colour camera samples a good night): the time of OpenCV's bilinear and edge-aware
// methods and of our gradient-corrected one, and what each makes of the stars: mean FWHM (in
// the green plane and in the red one, which sees only one photosite in four) against 2.1 px in
// the sky, the stars' green light and their red/green and blue/green ratios against the truth,
// and the sky noise of the green plane per pixel and after 2x2 binning.

#include "model/array_utils.h"
#include "processing/intake/gradient_corrected_demosaic.h"
#include "star_field.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <array>
#include <cmath>

namespace {

const cv::Size FRAME(4144, 2822);
constexpr double STAR_SIGMA = 0.9;
constexpr double SKY = 500.0;
const std::array<double, 3> COLOUR{0.8, 1.0, 0.6};

struct Field {
    cv::Mat mosaic;
    std::vector<cv::Point2d> stars;
    std::vector<double> fluxes;  // green
};

// Stars of every colour point-sampled through an RGGB filter on a dark sky.
const Field& field() {
    static const Field made = [] {
        const std::vector<stelmatch::testing::Star> stars = stelmatch::testing::random_stars(
            1500, cv::Rect2d(20, 20, FRAME.width - 40, FRAME.height - 40), 3, 2e4, 2e5);
        std::array<cv::Mat, 3> planes;
        for (std::size_t k = 0; k < 3; ++k) {
            std::vector<stelmatch::testing::Star> tinted = stars;
            for (auto& star : tinted) star.flux *= COLOUR[k];
            planes[k] = stelmatch::testing::render(FRAME, tinted, {SKY, 8.0, STAR_SIGMA, 20 + k});
        }
        Field field;
        field.mosaic = cv::Mat(FRAME, CV_16U);
        for (int row = 0; row < FRAME.height; ++row) {
            for (int col = 0; col < FRAME.width; ++col) {
                const std::size_t k = row % 2 == 0 ? (col % 2 == 0 ? 0 : 1) : (col % 2 == 0 ? 1 : 2);
                field.mosaic.at<std::uint16_t>(row, col) =
                    cv::saturate_cast<std::uint16_t>(planes[k].at<float>(row, col));
            }
        }
        for (const auto& star : stars) {
            field.stars.push_back(star.position);
            field.fluxes.push_back(star.flux);
        }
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
        border.insert(border.end(), {patch.at<double>(0, i), patch.at<double>(patch.rows - 1, i),
                                     patch.at<double>(i, 0), patch.at<double>(i, patch.cols - 1)});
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
bool alone(std::size_t i) {
    const cv::Point2d star = field().stars[i];
    bool alone = star.x > 30 && star.y > 30 && star.x < FRAME.width - 30 && star.y < FRAME.height - 30;
    for (std::size_t j = 0; alone && j < field().stars.size(); ++j)
        alone = j == i || cv::norm(field().stars[j] - star) > 15;
    return alone;
}

double mean_fwhm(const cv::Mat& rgb, int channel) {
    cv::Mat plane;
    cv::extractChannel(rgb, plane, channel);
    double total = 0;
    int count = 0;
    for (std::size_t i = 0; i < field().stars.size(); ++i) {
        if (!alone(i)) continue;
        total += fwhm_at(plane, field().stars[i]);
        ++count;
    }
    return total / count;
}

// Each plane's light within 6 px of the lone stars above the sky, against the truth.
std::array<double, 3> light_against_truth(const cv::Mat& rgb) {
    std::array<double, 3> light{}, truth{};
    for (std::size_t i = 0; i < field().stars.size(); ++i) {
        if (!alone(i)) continue;
        const cv::Point centre(field().stars[i]);
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx) {
                if (dx * dx + dy * dy > 36) continue;
                const cv::Vec3f value = rgb.at<cv::Vec3f>(centre + cv::Point(dx, dy));
                for (int k = 0; k < 3; ++k) light[k] += value[k] - SKY;
            }
        for (int k = 0; k < 3; ++k) truth[k] += field().fluxes[i] * COLOUR[k];
    }
    for (int k = 0; k < 3; ++k) light[k] /= truth[k];
    return light;
}

// 255 on the sky: further than 12 px from every star.
const cv::Mat& sky_mask() {
    static const cv::Mat mask = [] {
        cv::Mat sky(FRAME, CV_8U, cv::Scalar(255));
        for (const cv::Point2d star : field().stars) cv::circle(sky, cv::Point(star), 12, cv::Scalar(0), cv::FILLED);
        return sky;
    }();
    return mask;
}

// Noise of the green plane from the differences of sky pixels 4 columns apart: their standard
// deviation, since a median of absolute differences is biased on the rounded values of 16-bit
// results.
double green_noise(const cv::Mat& rgb, bool binned) {
    cv::Mat plane, sky = sky_mask();
    cv::extractChannel(rgb, plane, 1);
    if (binned) {
        cv::resize(plane, plane, cv::Size(plane.cols / 2, plane.rows / 2), 0, 0, cv::INTER_AREA);
        cv::resize(sky, sky, plane.size(), 0, 0, cv::INTER_AREA);
        sky = sky == 255;
    }
    double sum = 0, square = 0;
    long count = 0;
    for (int y = 0; y < plane.rows; ++y)
        for (int x = 0; x + 4 < plane.cols; ++x) {
            if (!sky.at<uchar>(y, x) || !sky.at<uchar>(y, x + 4)) continue;
            const double difference = plane.at<float>(y, x) - plane.at<float>(y, x + 4);
            sum += difference, square += difference * difference, ++count;
        }
    const double mean = sum / count;
    return std::sqrt((square / count - mean * mean) / 2.0);
}

void describe(benchmark::State& state, const cv::Mat& result) {
    cv::Mat rgb;
    result.convertTo(rgb, CV_32FC3);
    state.counters["fwhm_green_px"] = mean_fwhm(rgb, 1);
    state.counters["fwhm_red_px"] = mean_fwhm(rgb, 0);
    const std::array<double, 3> light = light_against_truth(rgb);
    state.counters["green_light"] = light[1];
    state.counters["red_over_green"] = light[0] / light[1];
    state.counters["blue_over_green"] = light[2] / light[1];
    state.counters["green_noise"] = green_noise(rgb, false);
    state.counters["green_noise_2x2"] = green_noise(rgb, true);
}

void BM_Demosaic(benchmark::State& state) {
    const int code = static_cast<int>(state.range(0));
    const cv::Mat& mosaic = field().mosaic;  // made before the timing starts
    cv::Mat rgb;
    for (auto _ : state) cv::cvtColor(mosaic, rgb, code);
    describe(state, rgb);
}
BENCHMARK(BM_Demosaic)
    ->ArgName("code")
    ->Arg(cv::COLOR_BayerBG2RGB)
    ->Arg(cv::COLOR_BayerBG2RGB_EA)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_GradientCorrectedDemosaic(benchmark::State& state) {
    const cv::Mat& mosaic = field().mosaic;
    cv::Mat planes;
    for (auto _ : state) planes = nightloom::demosaic_gradient_corrected(mosaic, {0, 0});
    describe(state, nightloom::arrays::as_interleaved(nightloom::arrays::colour_first_to_last(planes)));
}
BENCHMARK(BM_GradientCorrectedDemosaic)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
