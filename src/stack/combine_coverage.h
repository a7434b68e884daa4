#pragma once
// Which pixels of the stack a frame really covers: a warped frame has no data outside the
// source frame (the warp fills there with a constant), and non-finite values are no data either.

#include <opencv2/core.hpp>

#include <vector>

namespace nightloom::combine {

// Columns [begin, end) of one stack row that lie inside the warped frame; begin == end when none.
struct Span {
    int begin = 0;
    int end = 0;
};
// One span per row of the stack.
using Footprint = std::vector<Span>;

// How many stack pixels the footprint holds.
long long covered_pixels(const Footprint& footprint);

// Every pixel of a frame of that size (a frame stacked without alignment).
Footprint whole_frame(cv::Size size);

// The stack pixels whose position mapped back by output_to_source (stack pixel (x, y) ->
// source pixel (u, v)) lies within the source's pixel centres, 0 ≤ u ≤ width − 1 and
// 0 ≤ v ≤ height − 1, where the interpolation reads real pixels only.
Footprint warped_footprint(const cv::Matx33d& output_to_source, cv::Size source_size, cv::Size output_size);

// The planes of a standard-layout array: the array itself when grey, its three colour planes
// (views, no copy) when colour first.
std::vector<cv::Mat> planes_of(const cv::Mat& data);

// The count plane of a first frame: 1 where every plane holds a finite value, 0 elsewhere.
cv::Mat initial_counts(const cv::Mat& data);

}  // namespace nightloom::combine
