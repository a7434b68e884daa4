#pragma once
// Star fields seen by a one-shot colour camera: stars of known colour and flux, each photosite
// taking its own colour's light through a 2x2 colour filter, for the demosaicing and stacking
// tests.

#include "star_field.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <vector>

namespace stelmatch::testing {

struct ColourStar {
    cv::Point2d position;
    double flux;       // green counts above the sky
    cv::Vec3d colour;  // red, green, blue counts per green count
};

// count stars spread uniformly over region, green fluxes log-uniform in [min_flux, max_flux],
// red and blue from 0.7 to 1.3 times green, the redder a star the less blue.
std::vector<ColourStar> random_colour_stars(int count, const cv::Rect2d& region, std::uint64_t seed, double min_flux,
                                            double max_flux);

// The same stars moved by transform.
std::vector<ColourStar> transformed(const std::vector<ColourStar>& stars, const SimilarityTransform& transform);

// The red, green and blue light of the stars on the sky, one 32-bit float image each (the noise
// of each drawn from sky.seed and the plane's index).
std::vector<cv::Mat> colour_planes(cv::Size size, const std::vector<ColourStar>& stars, const Sky& sky);

// 16-bit photosites with red at red_site (column, row) of each 2x2 cell, blue diagonally
// opposite, green on the other two.
cv::Mat bayer_mosaic(const std::vector<cv::Mat>& planes, cv::Point red_site);

}  // namespace stelmatch::testing
