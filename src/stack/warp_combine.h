#pragma once
// A frame warped onto the stack and combined with it in one pass, strip by strip: no whole warped
// copy of the frame is ever made, and the result may take the frame's own array, so that
// stacking a frame holds no more than the frame and the stack.

#include "combine.h"
#include "combine_coverage.h"

#include <stelmatch/stelmatch.h>

#include <opencv2/core.hpp>

namespace nightloom::combine {

// The frame (standard layout, 32-bit float, the stack's planes, any size) warped by transform
// onto the stack's shape and combined with the stack as combine_row does, into result: an
// allocated, continuous 32-bit float array of the stack's shape, which may be the frame's own
// array when the frame has that shape (the frame's values are then gone). counts are the stack's; new_counts (allocated when it does not fit) gets the result's.
// The values are those of warping the whole frame (with warp_options) and combining it afterwards.
void warp_and_combine(const stelmatch::SimilarityTransform& transform, const cv::Mat& frame, const cv::Mat& stack,
                      const cv::Mat& counts, cv::Mat& new_counts, const Footprint& footprint, Scales scales,
                      cv::Mat& result, stelmatch::WarpOptions warp_options = {});

}  // namespace nightloom::combine
