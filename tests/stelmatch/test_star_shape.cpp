/*
 * Draws synthetic Gaussian stars of known width, elongation and angle, and checks that
 * measure_star_shapes recovers those figures from the pixels. A Profile describes the stars,
 * grid_of_stars or a short list places them, and render_stars turns both into an image that is
 * measured at the same centres. One test compares width and eccentricity with values computed from
 * the profile. The other mixes good stars with ones that must be left out of the result.
 */
#include <stelmatch/stelmatch.h>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace stelmatch {
namespace {

// The ratio 2 * sqrt(2 * ln 2) for a Gaussian: a width of 3 pixels at half maximum is a sigma of
// about 1.274.
constexpr double FWHM_PER_SIGMA = 2.3548200450309493;

struct Profile {
    double fwhm;        // along the major axis
    double axis_ratio;  // minor / major
    double angle;       // of the major axis, radians
};

// Elliptical Gaussian stars integrated over each pixel's square (as a sensor collects them),
// on a noisy sky.
cv::Mat render_stars(cv::Size size, const std::vector<cv::Point2d>& centres, const Profile& profile, double flux,
                     double noise, double clip = 1e30) {
    // The fixed seed makes the noise repeatable. With noise 0 the sky is exactly 200, which a
    // caller can subtract to keep the starlight alone.
    cv::Mat image(size, CV_32F);
    cv::RNG rng(7);
    rng.fill(image, cv::RNG::NORMAL, 200.0, noise);
    const double major = profile.fwhm / FWHM_PER_SIGMA;
    const double minor = major * profile.axis_ratio;
    const double c = std::cos(profile.angle);
    const double s = std::sin(profile.angle);
    constexpr int SUB = 7;
    // Dividing by SUB * SUB turns the sum of 49 samples into the pixel's mean, so a star's pixels
    // add up to about flux whatever its width.
    const double norm = flux / (2 * CV_PI * major * minor) / (SUB * SUB);
    for (const cv::Point2d& centre : centres) {
        // Six sigmas of the major axis cover the star at any angle; for a width of 3 that is 7.64,
        // rounded up to 8 pixels.
        const int reach = static_cast<int>(std::ceil(6 * major));
        for (int y = static_cast<int>(centre.y) - reach; y <= static_cast<int>(centre.y) + reach; ++y) {
            for (int x = static_cast<int>(centre.x) - reach; x <= static_cast<int>(centre.x) + reach; ++x) {
                if (x < 0 || y < 0 || x >= size.width || y >= size.height) continue;
                double light = 0;
                for (int i = 0; i < SUB; ++i) {
                    for (int j = 0; j < SUB; ++j) {
                        // Whole coordinates are pixel centres: the seven samples run from x - 0.43
                        // to x + 0.43, with the middle one on x.
                        const double dx = x - 0.5 + (j + 0.5) / SUB - centre.x;
                        const double dy = y - 0.5 + (i + 0.5) / SUB - centre.y;
                        // Turns the offset into the star's own axes, u along the major and v along
                        // the minor one.
                        const double u = c * dx + s * dy;
                        const double v = -s * dx + c * dy;
                        light += std::exp(-0.5 * (u * u / (major * major) + v * v / (minor * minor)));
                    }
                }
                float& pixel = image.at<float>(y, x);
                // The limit applies to sky and star together, which cuts a bright star's top flat
                // as saturation does.
                pixel = static_cast<float>(std::min(clip, pixel + norm * light));
            }
        }
    }
    return image;
}

std::vector<cv::Point2d> grid_of_stars(cv::Size size, int spacing) {
    std::vector<cv::Point2d> centres;
    // At 400 by 300 with spacing 60 this gives 6 by 4 stars, the nearest 40 pixels from an edge.
    // The widest profile reaches 31, so no star is cut.
    for (int y = spacing; y < size.height - spacing / 2; y += spacing)
        for (int x = spacing; x < size.width - spacing / 2; x += spacing)
            centres.emplace_back(x + 0.31 * (y % 3), y + 0.27 * (x % 5));
    return centres;
}

TEST(StarShapes, WidthAndElongationOfGaussianStars) {
    struct Case {
        Profile profile;
        double expected_fwhm;  // the mean of the two axes' variances, as a width
        double expected_eccentricity;
    };
    // For the trailing profile this is 4 * sqrt(0.5 * 1.36) = 3.30, and its eccentricity is sqrt(1
    // - 0.36) = 0.8.
    const auto mean_width = [](const Profile& p) {
        return p.fwhm * std::sqrt(0.5 * (1 + p.axis_ratio * p.axis_ratio));
    };
    const auto eccentricity = [](const Profile& p) { return std::sqrt(1 - p.axis_ratio * p.axis_ratio); };
    const std::vector<Profile> profiles{
        {1.6, 1.0, 0.0},                    // undersampled, as on a short focal length
        {3.0, 1.0, 0.0},  {6.0, 1.0, 0.0},  // soft focus
        {12.0, 1.0, 0.0},                   // defocused
        {4.0, 0.6, 0.5},                    // trailing: wind or a mount's error
    };
    const cv::Size size(400, 300);
    for (const Profile& profile : profiles) {
        SCOPED_TRACE(profile.fwhm);
        const std::vector<cv::Point2d> centres = grid_of_stars(size, 60);
        const cv::Mat image = render_stars(size, centres, profile, 2e5, 5.0);
        const std::optional<StarShapes> shapes = measure_star_shapes(image, centres);
        ASSERT_TRUE(shapes);
        EXPECT_EQ(shapes->measured, centres.size());
        // The tolerance is 2 percent, but at least 0.06 pixels, which takes over for widths below
        // 3.
        EXPECT_NEAR(shapes->fwhm, mean_width(profile), std::max(0.02 * mean_width(profile), 0.06));
        // Eccentricity is very steep near a round star: an axis ratio of 0.99 already gives 0.14,
        // so round profiles need the wider tolerance.
        EXPECT_NEAR(shapes->eccentricity, eccentricity(profile), profile.axis_ratio == 1.0 ? 0.15 : 0.03);
    }
}

TEST(StarShapes, SaturatedEdgeAndMissingStarsAreLeftOut) {
    const cv::Size size(300, 200);
    const Profile profile{3.0, 1.0, 0.0};
    const std::vector<cv::Point2d> good{{60, 60}, {150, 100}, {240, 140}};
    // This image brings the only noise; the stars added below are drawn on a flat sky that is
    // subtracted again.
    cv::Mat image = render_stars(size, good, profile, 2e5, 5.0);
    // A saturated star: its top cut flat.
    image += render_stars(size, {{100, 150}}, profile, 5e6, 0.0, 20000.0) - 200.0;
    // A star cut by the frame's edge, and a position where there is no star.
    image += render_stars(size, {{2, 100}}, profile, 2e5, 0.0) - 200.0;
    const std::vector<cv::Point2d> asked{{60, 60}, {150, 100}, {240, 140}, {100, 150}, {2, 100}, {200, 40}};
    const std::optional<StarShapes> shapes = measure_star_shapes(image, asked);
    ASSERT_TRUE(shapes);
    EXPECT_EQ(shapes->measured, 3U);
    // The width stays that of the three good stars, so the rejected ones have not leaked into it.
    EXPECT_NEAR(shapes->fwhm, 3.0, 0.06);
    // When no position yields a usable star the result is empty, the same as for an empty list.
    EXPECT_FALSE(measure_star_shapes(image, {{200, 40}}));
    EXPECT_FALSE(measure_star_shapes(image, {}));
}

}  // namespace
}  // namespace stelmatch
