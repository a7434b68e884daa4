#pragma once
// What a frame tells about itself: the sky level and the pixel noise of each plane, measured
// robustly so that stars, trails and gradients barely move them.

#include "combine_coverage.h"

#include <opencv2/core.hpp>

#include <vector>

namespace nightloom::combine {

struct PlaneStatistics {
    double level = 0;  // median of the plane
    double sigma = 0;  // per-pixel noise: scaled median absolute deviation of pixel differences
};

// For each plane of a standard-layout array (one when grey, three when colour first), over a
// sparse grid of its finite pixels inside the footprint. Differences are taken between pixels
// four columns apart: far enough for interpolation and demosaicing not to correlate them, near
// enough for sky gradients to cancel. A plane with no usable pixel gives zeros. The grid has
// sampled_rows rows (all of a smaller plane) of 800 pixels.
inline constexpr int SAMPLED_ROWS = 160;
std::vector<PlaneStatistics> measure_planes(const cv::Mat& data, const Footprint& footprint,
                                            int sampled_rows = SAMPLED_ROWS);

}  // namespace nightloom::combine
