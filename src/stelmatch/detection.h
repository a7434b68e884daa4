#pragma once

#include <stelmatch/stelmatch.h>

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
    double size = 0.0;  // geometric mean of the isophotal semi-axes, in pixels
};

// Every object that the extractor finds in a 2-D single-channel image of any depth, brightest
// (largest flux) first, leaving out those cut by the image's edge; nothing when the extractor
// fails. The first refined_count of them have windowed centroids. A large image is searched on a
// binned copy (see the definition): its first refined_count stars are then measured again in
// the image itself, and those that cannot be are left out; the positions of the others are
// only good to within position_search_radius of their stars' peaks.
std::optional<std::vector<Source>> _detect_sources(const cv::Mat& image, std::size_t refined_count);

// How far, in pixels, the peak of a star may lie from its position found by _detect_sources
// in an image of this size, beyond the refined ones.
int position_search_radius(cv::Size size);

// The width of the typical star: the median size of the brightest MAX_CONTROL_POINTS sources
// (0 without any).
double typical_star_width(const std::vector<Source>& sources);

// The width of the Gaussian window in which recentre measures stars of that typical width.
double centroid_window_sigma(double typical_width);

}  // namespace stelmatch
