#pragma once

#include "stelmatch.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <optional>
#include <vector>

namespace stelmatch {

// A contiguous 32-bit float copy of a 2-D single-channel image in which every NaN or infinite
// pixel holds the median of the finite ones (0 when none is finite), so that nothing
// non-finite reaches the star detector.
cv::Mat finite_float_copy(const cv::Mat& image);

// One object of the extractor's catalogue, in the coordinates of the image it was asked about.
struct Source {
    cv::Point2d position;  // windowed centroid, or isophotal barycentre beyond the refined ones
    double flux = 0.0;
    double size = 0.0;     // geometric mean of the isophotal semi-axes, in pixels
};

// Every object that the extractor finds in a 2-D single-channel image of any depth, brightest
// (largest flux) first, leaving out those cut by the image's edge, the first refined_count of
// them with windowed centroids; nothing when the extractor fails. A large image is searched on a binned copy (see the definition), so its positions are
// then only as precise as the binned pixels allow.
std::optional<std::vector<Source>> _detect_sources(const cv::Mat& image, std::size_t refined_count);

}  // namespace stelmatch
