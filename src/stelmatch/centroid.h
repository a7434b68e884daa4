#pragma once

#include <opencv2/core.hpp>

#include <optional>

#include <vector>

namespace stelmatch {

// The median of values, which it reorders (the upper middle one for an even count); values must
// not be empty.
float median_in_place(std::vector<float>& values);

// The pixels of a 32-bit float box's outermost rows and columns: where a star's box meets its sky.
std::vector<float> border_of(const cv::Mat& patch);

// The star nearest guess, re-measured: the brightest 3 by 3 block within search_radius pixels
// of guess, then its windowed centroid (the point about which the star's light, weighted by a
// Gaussian window of width sigma, balances) above the local background (the median of the
// border of a small box around it). Nothing when there is no star there: the box crosses the
// image's edge or holds a non-finite pixel, the peak is on the search area's rim (something
// brighter lies beyond) or within 5 times the local noise of the background, or the centroid
// wanders off. Any depth; the same star in two frames measured with the same window gives
// centroids whose difference is free of the bias of thresholded barycentres.
std::optional<cv::Point2d> recentre(const cv::Mat& image, cv::Point2d guess, int search_radius, double sigma);

}  // namespace stelmatch
