#pragma once

#include <opencv2/core.hpp>

#include <optional>

namespace stelmatch {

// Estimates the sky background of a contiguous finite float image (a map interpolated between
// 64-pixel meshes, smoothed over 3 by 3 meshes), subtracts the map from the image in place
// and returns the background's global noise level (the median of the meshes' RMS); nothing,
// with the image in an unspecified state, when the estimator fails.
std::optional<float> subtract_background(cv::Mat& image);

}  // namespace stelmatch
