#pragma once
// A cv::Mat used as an n-dimensional single-channel array, numpy style: dims and size are
// ndim and shape. Grey or mosaic: (rows, cols). Colour last: (rows, cols, 3), byte for byte a
// 2-D 3-channel Mat. Colour first: (3, rows, cols), plane k starting at ptr(k).

#include <opencv2/core.hpp>

#include <QString>

#include <vector>

namespace nightloom::arrays {

std::vector<int> shape(const cv::Mat& array);
// "(3, 1080, 1920)"
QString shape_text(const cv::Mat& array);
QString shape_text(const std::vector<int>& shape);
// "uint8", "uint16", "int16", "int32", "float32", "float64", ...
QString dtype_name(int depth);
QString dtype_name(const cv::Mat& array);

// New arrays of a shape, uninitialised or zero.
cv::Mat make(const std::vector<int>& shape, int depth);

// Colour-last array (rows, cols, 3) seen as a 2-D 3-channel Mat, and back; no copies.
cv::Mat as_interleaved(const cv::Mat& colour_last);
cv::Mat from_interleaved(const cv::Mat& three_channels);

// Plane k of a colour-first array (3, rows, cols) as a 2-D Mat sharing its pixels.
cv::Mat plane(const cv::Mat& colour_first, int k);
// Colour-first array assembled from three planes of one size and type (copies).
cv::Mat from_planes(const std::vector<cv::Mat>& planes);

// Axis moves between the two colour layouts (copies).
cv::Mat colour_last_to_first(const cv::Mat& colour_last);
cv::Mat colour_first_to_last(const cv::Mat& colour_first);

// A continuous array of any number of dimensions seen as 2-D rows of its last dimension
// (colour last: rows of cols * 3 values); no copy. Lets row-parallel kernels cover the whole array.
cv::Mat as_rows(const cv::Mat& array);

// The array as 2-D single channel over all its elements (for whole-array statistics).
cv::Mat flat_view(const cv::Mat& array);

}  // namespace nightloom::arrays
