#pragma once
// Per-pixel combination of a frame with the running stack, all in 32-bit floats, written
// into the frame's own array (the stack result reuses the incoming frame's object).

#include <opencv2/core.hpp>

namespace nightloom::combine {

// frame := frame + stack
void sum(cv::Mat& frame, const cv::Mat& stack);

// frame := (n · stack + frame) / (n + 1)
void mean(cv::Mat& frame, const cv::Mat& stack, int n);

// Running mean with running variance: from n ≥ 3 on, frame values above
// stack + k·√(accumulator / n) take the stack's value first; then
// δ = x − M, M′ = M + δ / (n + 1), accumulator += δ · (x − M′), frame := M′.
// Gives the number of clipped values.
long long sigma_clipped_mean(cv::Mat& frame, const cv::Mat& stack, cv::Mat& accumulator, int n, double k,
                             int min_size);

}  // namespace nightloom::combine
