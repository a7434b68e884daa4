#pragma once

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace stelmatch {

// The median of the finite elements of a 2-D single-channel array of any depth (the mean of
// the two middle elements for an even count), or nothing when no element is finite.
std::optional<double> finite_median(const cv::Mat& array);

// The median of the finite elements among an evenly strided sample of the array (about
// 65 536 elements, every one of a smaller array), or nothing when none of them is finite: for
// a value that stands for the whole array where a sample's precision does, at a sample's cost.
std::optional<double> sampled_finite_median(const cv::Mat& array);

// The middle one of a few values, the upper of the two middle ones for an even count; values
// must not be empty.
double middle_value(std::vector<double> values);

}  // namespace stelmatch
