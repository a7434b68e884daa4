// Background extraction on simulated stacks whose every component is known: the sky gradient,
// the stars, a large faint nebula and the noise. What the stage leaves beyond them is its error.

#include "enhancement_fixtures.h"

#include "model/array_utils.h"
#include "processing/enhancement/background_extraction.h"
#include "processing/enhancement/background_model.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <functional>
#include <random>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

constexpr int ROWS = 800;
constexpr int COLS = 1200;
// A 12-megapixel sensor's stack: binned twelve times for the fit, its sky samples far less noisy.
const cv::Size FULL_SIZE(4144, 2822);
// Sky levels of a stack under an orange light-polluted sky.
constexpr double SKY[3] = {1200, 1000, 800};
constexpr double NOISE = 15;
// A nebula three times this wide covers half the frame's height (of 800 rows).
constexpr double NEBULA_SIGMA = 70;
constexpr int STARS = 200;

struct Star {
    double row, col, flux;
};

// Background shape of plane p at normalised coordinates u (columns) and v (rows), -1 … 1,
// as a fraction of the plane's sky level.
using Gradient = std::function<double(int p, double u, double v)>;

struct Scene {
    std::vector<cv::Mat> sky, stars, nebula, noise;
    std::vector<Star> star_list;
    double nebula_row = 0, nebula_col = 0, nebula_sigma = 0;
    std::vector<cv::Mat> image() const {
        std::vector<cv::Mat> planes;
        for (std::size_t p = 0; p < 3; ++p) planes.push_back(sky[p] + stars[p] + nebula[p] + noise[p]);
        return planes;
    }
};

// The frame of 800 x 1200 pixels, or the same sky scaled to another size.
Scene make_scene(const Gradient& gradient, bool with_nebula, cv::Size size = {COLS, ROWS}) {
    Scene scene;
    const int rows = size.height, cols = size.width;
    const double scale = rows / static_cast<double>(ROWS);
    scene.nebula_row = 420 * scale;
    scene.nebula_col = 520 * scale;
    scene.nebula_sigma = NEBULA_SIGMA * scale;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> row(10, rows - 10), col(10, cols - 10);
    std::uniform_real_distribution<double> log_flux(std::log(10000.0), std::log(400000.0));
    const int star_count = static_cast<int>(STARS * size.area() / double(ROWS * COLS));
    for (int s = 0; s < star_count; ++s)
        scene.star_list.push_back({row(random), col(random), std::exp(log_flux(random))});
    const double star_colour[3] = {1.0, 0.9, 0.8};
    const double nebula_peak[3] = {80, 25, 40};  // hydrogen red with some oxygen
    for (int p = 0; p < 3; ++p) {
        cv::Mat sky(rows, cols, CV_32F), stars(rows, cols, CV_32F, 0.f), nebula(rows, cols, CV_32F, 0.f);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const double u = 2.0 * c / (cols - 1) - 1, v = 2.0 * r / (rows - 1) - 1;
                sky.at<float>(r, c) = static_cast<float>(SKY[p] * gradient(p, u, v));
                if (with_nebula) {
                    const double d2 = (r - scene.nebula_row) * (r - scene.nebula_row) +
                                      (c - scene.nebula_col) * (c - scene.nebula_col);
                    nebula.at<float>(r, c) = static_cast<float>(
                        nebula_peak[p] * std::exp(-d2 / (2 * scene.nebula_sigma * scene.nebula_sigma)));
                }
            }
        const double sigma = 1.6;
        for (const Star& star : scene.star_list)
            for (int r = int(star.row) - 8; r <= int(star.row) + 8; ++r)
                for (int c = int(star.col) - 8; c <= int(star.col) + 8; ++c) {
                    const double d2 = (r - star.row) * (r - star.row) + (c - star.col) * (c - star.col);
                    stars.at<float>(r, c) += static_cast<float>(
                        star_colour[p] * star.flux / (2 * M_PI * sigma * sigma) * std::exp(-d2 / (2 * sigma * sigma)));
                }
        cv::Mat noise(rows, cols, CV_32F);
        cv::randn(noise, 0, NOISE);
        scene.sky.push_back(sky);
        scene.stars.push_back(stars);
        scene.nebula.push_back(nebula);
        scene.noise.push_back(noise);
    }
    return scene;
}

double peak_to_peak(const cv::Mat& values) {
    double low = 0, high = 0;
    cv::minMaxLoc(values, &low, &high);
    return high - low;
}

double aperture_sum(const cv::Mat& plane, double row, double col, double radius) {
    double sum = 0;
    for (int r = int(row - radius) - 1; r <= int(row + radius) + 1; ++r)
        for (int c = int(col - radius) - 1; c <= int(col + radius) + 1; ++c)
            if (r >= 0 && r < plane.rows && c >= 0 && c < plane.cols &&
                (r - row) * (r - row) + (c - col) * (c - col) <= radius * radius)
                sum += plane.at<float>(r, c);
    return sum;
}

struct GradientCase {
    const char* name;
    Gradient gradient;
    int degree;
    // Largest gradient left, as a share of the one put in, and the largest error on the light
    // of a star or of the nebula: a quartic surface follows a cos^4 falloff into the corners
    // only to within one or two percent, which under a nebula half the frame wide adds up to a
    // tenth of its light (flat frames are the cure for vignetting).
    double residual_limit = 0.01;
    double photometry_limit = 0.02;
};

const std::vector<GradientCase>& gradient_cases() {
    static const std::vector<GradientCase> cases{
        {"linear", [](int, double u, double v) { return 1 + 0.12 * u + 0.03 * v; }, 1},
        {"linear plus quadratic",
         [](int, double u, double v) { return 1 + 0.1 * u + 0.05 * v + 0.1 * u * u + 0.05 * v * v; }, 2},
        {"corner vignetting",
         [](int, double u, double v) {
             const double k2 = 0.0976, r2 = (u * u + v * v);  // cos^4 falloff, 70 % in the corners
             return 1 / ((1 + k2 * r2) * (1 + k2 * r2));
         },
         4, 0.02, 0.12},
        {"colour cast gradient, each plane its own way",
         [](int p, double u, double v) {
             if (p == 0) return 1 + 0.15 * u + 0.1 * u * v;
             if (p == 1) return 1 + 0.1 * v + 0.05 * u * u;
             return 1 - 0.12 * v + 0.03 * u;
         },
         2},
    };
    return cases;
}

void expect_sky_removed_and_light_kept(const GradientCase& gradient_case, bool with_nebula,
                                       cv::Size size = {COLS, ROWS}) {
    SCOPED_TRACE(std::string(gradient_case.name) + (with_nebula ? ", with a large nebula" : ""));
    const Scene scene = make_scene(gradient_case.gradient, with_nebula, size);
    const std::vector<cv::Mat> input = scene.image();
    const BackgroundModel model = fit_background(input, gradient_case.degree);
    ASSERT_FALSE(model.empty());
    std::vector<cv::Mat> output;
    subtract_background(input, model, output);

    std::vector<double> sky_levels;
    double nebula_expected = 0, nebula_measured = 0;
    const double nebula_radius = 3 * scene.nebula_sigma;
    for (int p = 0; p < 3; ++p) {
        // What is left once everything put into the scene is taken away again: the sky the
        // extraction failed to remove, around the pedestal.
        const cv::Mat left = output[p] - scene.stars[p] - scene.nebula[p] - scene.noise[p] - model.pedestal;
        EXPECT_LT(peak_to_peak(left), gradient_case.residual_limit * peak_to_peak(scene.sky[p])) << "plane " << p;
        sky_levels.push_back(cv::mean(left)[0]);

        const cv::Mat signal = output[p] - scene.noise[p] - model.pedestal;
        const cv::Mat star_signal = signal - scene.nebula[p];
        double worst_star = 0;
        for (const Star& star : scene.star_list) {
            const double expected = aperture_sum(scene.stars[p], star.row, star.col, 7);
            const double measured = aperture_sum(star_signal, star.row, star.col, 7);
            worst_star = std::max(worst_star, std::abs(measured - expected) / expected);
        }
        EXPECT_LT(worst_star, gradient_case.photometry_limit) << "plane " << p;
        if (with_nebula) {
            nebula_expected += aperture_sum(scene.nebula[p], scene.nebula_row, scene.nebula_col, nebula_radius);
            nebula_measured += aperture_sum(signal - scene.stars[p], scene.nebula_row, scene.nebula_col, nebula_radius);
        }
    }
    if (with_nebula)
        EXPECT_NEAR(nebula_measured / nebula_expected, 1.0, gradient_case.photometry_limit) << "the nebula's light";
    // A neutral sky: the three planes' skies meet at the same level.
    const double cast = SKY[0] - SKY[2];
    EXPECT_LT(*std::max_element(sky_levels.begin(), sky_levels.end()) -
                  *std::min_element(sky_levels.begin(), sky_levels.end()),
              0.01 * cast);
}

TEST(BackgroundExtraction, GradientsAndColourCastsRemovedStarsAndNebulaKept) {
    for (const GradientCase& gradient_case : gradient_cases())
        for (const bool with_nebula : {false, true}) expect_sky_removed_and_light_kept(gradient_case, with_nebula);
}

// Binned twelve times, the sky samples hold so little noise that where the sky is no quartic
// (vignetting), the surface's misfit stood out as faint light and was masked away cell after
// cell, until the surface rested on the middle of the frame alone.
TEST(BackgroundExtraction, FullSizeSensorStacksAsWell) {
    const GradientCase& quadratic = gradient_cases()[1];
    const GradientCase& vignetting = gradient_cases()[2];
    expect_sky_removed_and_light_kept(quadratic, false, FULL_SIZE);
    for (const bool with_nebula : {false, true}) expect_sky_removed_and_light_kept(vignetting, with_nebula, FULL_SIZE);
}

TEST(BackgroundExtraction, StageLeavesTheStackAloneAndKeepsEmptyBordersEmpty) {
    const Scene scene = make_scene(gradient_cases()[1].gradient, false);
    std::vector<cv::Mat> planes = scene.image();
    // The alignment leaves rows and columns without data at 0.
    for (cv::Mat& plane : planes) {
        plane.rowRange(0, 15).setTo(0);
        plane.colRange(COLS - 25, COLS).setTo(0);
    }
    const ImagePtr stack = colour_image(planes[0], planes[1], planes[2]);
    const cv::Mat before = stack->data.clone();

    BackgroundExtraction stage;
    stage.parameters().active->set_value(false);
    EXPECT_EQ(stage.process_image(stack), stack) << "inactive: the stack passes as it is";

    stage.parameters().active->set_value(true);
    stage.parameters().degree->set_value(QStringLiteral("2"));
    const ImagePtr result = stage.process_image(stack);
    ASSERT_TRUE(result);
    ASSERT_NE(result, stack);
    EXPECT_EQ(cv::norm(stack->data, before, cv::NORM_INF), 0.0) << "the linear stack is never changed";
    EXPECT_EQ(arrays::shape(result->data), arrays::shape(stack->data));
    const std::vector<cv::Mat> out{arrays::plane(result->data, 0), arrays::plane(result->data, 1),
                                   arrays::plane(result->data, 2)};
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(cv::countNonZero(out[p].rowRange(0, 15)), 0);
        EXPECT_EQ(cv::countNonZero(out[p].colRange(COLS - 25, COLS)), 0);
        const cv::Mat data_area = out[p](cv::Rect(0, 15, COLS - 25, ROWS - 15));
        const cv::Mat left = data_area - scene.stars[p](cv::Rect(0, 15, COLS - 25, ROWS - 15)) -
                             scene.noise[p](cv::Rect(0, 15, COLS - 25, ROWS - 15));
        EXPECT_LT(peak_to_peak(left), 0.01 * peak_to_peak(scene.sky[p])) << "plane " << p;
    }
}

TEST(BackgroundExtraction, ImagesTooSmallOrWithoutSkyPassUnchanged) {
    BackgroundExtraction stage;
    stage.parameters().active->set_value(true);
    struct Case {
        const char* what;
        ImagePtr image;
    };
    const std::vector<Case> cases{
        {"a few pixels", grey_image(2, 2, {1, 2, 3, 4})},
        {"nothing but empty border", grey_image(cv::Mat(300, 400, CV_32F, 0.f))},
        {"no finite value", grey_image(cv::Mat(300, 400, CV_32F, std::nanf("")))},
    };
    for (const Case& c : cases) EXPECT_EQ(stage.process_image(c.image), c.image) << c.what;

    // A grey stack has one plane to flatten.
    cv::Mat ramp(300, 400, CV_32F);
    for (int r = 0; r < ramp.rows; ++r) ramp.row(r).setTo(500 + r);
    const ImagePtr result = stage.process_image(grey_image(ramp));
    ASSERT_TRUE(result);
    EXPECT_LT(peak_to_peak(result->data), 1.0);
}

}  // namespace
