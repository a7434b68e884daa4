#pragma once
// Hot pixels of a master: photosites far brighter than their neighbours of the same colour,
// the defects a dark subtraction takes away and an observer likes to see counted.

#include <opencv2/core.hpp>

#include <QString>

namespace nightloom {

// pixels: planes * height rows of width floats.
int count_hot_pixels(const cv::Mat& pixels, int planes, const QString& bayer_pattern);

}  // namespace nightloom
