#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace stelmatch {

// One star's light distribution as the covariance of the Gaussian that matches it.
struct StarMoments {
    double xx = 0.0;
    double yy = 0.0;
    double xy = 0.0;
};

// The star at position, measured with a Gaussian weight matched to it (adaptive moments: the
// weight's width follows the star's until both agree, and the weight's own narrowing is then
// divided out, which is exact for a Gaussian star), above the local background (the median of
// the border of the box measured), with the pixels' own width taken out. Nothing when the box
// crosses the image's edge or holds a non-finite pixel, when the star's top is flat (saturated:
// its true width is unknown) or when the moments do not settle (noise, a blend).
std::optional<StarMoments> measure_star(const cv::Mat& image, cv::Point2d position);

}  // namespace stelmatch
