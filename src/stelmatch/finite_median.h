#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace stelmatch {

// The median of the finite elements of a 2-D single-channel array of any depth (the mean of
// the two middle elements for an even count), or nothing when no element is finite.
std::optional<double> finite_median(const cv::Mat& array);

// The middle one of a few values, the upper of the two middle ones for an even count; values
// must not be empty.
double middle_value(std::vector<double> values);

}  // namespace stelmatch
