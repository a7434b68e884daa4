#pragma once
// Small arrays and helpers shared by the enhancement tests.

#include "model/image.h"
#include "workers/pipeline.h"

#include <opencv2/core.hpp>

#include <initializer_list>
#include <vector>

namespace nightloom::testing {

// A grey float32 image (rows, cols) holding the values in row order.
ImagePtr grey_image(int rows, int cols, std::initializer_list<float> values);
ImagePtr grey_image(const cv::Mat& values);
// A colour-first float32 image (3, rows, cols) from three planes of one size.
ImagePtr colour_image(const cv::Mat& red, const cv::Mat& green, const cv::Mat& blue);
// A 1 x n float32 row.
cv::Mat row_of(std::initializer_list<float> values);

// All values as doubles, in memory order.
std::vector<double> values_of(const cv::Mat& data);

// True when no element is NaN or infinite.
bool all_finite(const cv::Mat& data);

}  // namespace nightloom::testing
