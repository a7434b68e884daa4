#pragma once
// Synthetic star fields: Gaussian stars of various fluxes on a noisy sky, reproducible from a
// seed, for the registration tests and benchmarks.

#include <stelmatch/stelmatch.h>

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace stelmatch::testing {

struct Star {
    cv::Point2d position;
    double flux;  // total counts above the sky
};

// count stars spread uniformly over region, fluxes log-uniform in [min_flux, max_flux].
std::vector<Star> random_stars(int count, const cv::Rect2d& region, std::uint64_t seed, double min_flux = 3e3,
                               double max_flux = 3e5);

// The same stars moved by transform.
std::vector<Star> transformed(const std::vector<Star>& stars, const SimilarityTransform& transform);

struct Sky {
    double level = 100.0;
    double noise = 5.0;       // standard deviation of the Gaussian sky noise
    double star_sigma = 1.5;  // standard deviation of the stars' Gaussian profile, in pixels
    std::uint64_t seed = 1;   // of the noise
};

// A 32-bit float image of the stars that fall on it (stars off the edges are cut).
cv::Mat render(cv::Size size, const std::vector<Star>& stars, const Sky& sky = {});

// Clouds of light with structure from a few pixels to hundreds, up to about peak counts above
// the sky in places, in patches over the frame, as an emission nebula; reproducible from a seed.
cv::Mat nebula(cv::Size size, double peak, std::uint64_t seed);

// The similarity that turns by rotation and scales by scale about centre, then shifts.
SimilarityTransform about_centre(cv::Point2d centre, double rotation, double scale, cv::Point2d shift);

// The largest distance between where found and truth carry the four corner pixels of a frame.
double largest_corner_error(const SimilarityTransform& found, const SimilarityTransform& truth, cv::Size frame);

}  // namespace stelmatch::testing
