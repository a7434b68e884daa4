#pragma once

#include "stelmatch.h"

#include <opencv2/core.hpp>

#include <cstddef>
#include <optional>

namespace stelmatch {

// A contiguous 32-bit float copy of a 2-D single-channel image in which every NaN or infinite
// pixel holds the median of the finite ones (0 when none is finite), so that nothing
// non-finite reaches the star detector.
cv::Mat finite_float_copy(const cv::Mat& image);

// The max_count brightest (largest flux) sources that the extractor finds in a contiguous
// finite float image, brightest first, as (x, y) centroids; nothing when the extractor fails.
// The image is left background-subtracted.
std::optional<ControlPoints> _find_sources(cv::Mat image, std::size_t max_count);

}  // namespace stelmatch
