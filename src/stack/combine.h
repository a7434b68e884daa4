#pragma once
// Per-pixel combination of a warped frame with the running stack, all in 32-bit floats, written
// into the frame's own array (the stack result reuses the incoming frame's object).
//
// Coverage: counts, one 16-bit plane of the stack's rows by columns, holds per pixel how many
// frames really contributed to it. A frame contributes to a pixel when the pixel lies in its
// footprint (inside the warped frame) and every plane there holds a finite value; elsewhere the
// stack keeps its value, so borders keep their flux and holes fill in from later frames.

#include "combine_coverage.h"
#include "combine_noise.h"

#include <algorithm>

#include <opencv2/core.hpp>

#include <vector>

namespace nightloom::combine {

// Outlier rejection from a noise model rather than from per-pixel history, so that it works from
// the second frame on and needs no frame-sized variance array. The deviation of a frame from the
// stack, each taken against its own sky level, is summed over the 3x3 pixels around each pixel:
// light that merely lands a little differently (a tiny star on another part of the colour
// filter, a sharper or softer frame) stays within that sum, light that was not there before
// does not. The sum is compared with
//   σ² = g² (σx² + σ̄² / c + β L / 9) + (star_fraction · S)²,
// σx the frame's noise, σ̄² the mean noise variance of the frames in the stack, c the pixel's
// count, g² how much the 3x3 sum multiplies a pixel's noise variance (measured on the frame, as
// its pixels are correlated by demosaicing and warping), L the stack's light above its sky in
// the 3x3 pixels and β the variance each unit of light adds (its shot noise, measured on the
// frame's stars), S the largest 3x3 sum of the stack above its sky within two pixels; the last
// term allows for seeing and guiding changes on stars. A pixel whose sum in any
// plane lies more than k·σ above the stack marks an outlier; the frame then gives nothing to
// every pixel within footprint_radius of it, which also drops the dark fringe that the cubic
// warp leaves on both sides of a bright trail. Low values alone are never rejected: a stack
// that a bright first frame would otherwise hold for good has to be able to come down.
struct ClipModel {
    double k = 5;
    double star_fraction = 0.25;
    int footprint_radius = 3;
    std::vector<PlaneStatistics> frame;        // of the warped frame, per plane
    std::vector<double> stack_level;           // sky level of the stack, per plane
    std::vector<double> stack_frame_variance;  // mean σ² of the frames in the stack, per plane
};

// How the running update scales: the stack holds stack times the mean of the frames that
// covered each pixel, the result holds result times the new mean.
struct Scales {
    float stack = 1;
    float result = 1;
};
// The mean: the stack is the mean itself.
inline Scales mean_scales() { return {}; }
// The sum of n frames so far: the stack holds n times the mean of the frames that covered each
// pixel, so that borders and holes are not darker than the rest, and the result n + 1 times. A
// stack of no frames yet (a filter's first, on the reference's grid) covers no pixel, so its
// scale only has to be one that divides.
inline Scales sum_scales(int n) {
    CV_Assert(n >= 0);
    return {static_cast<float>(std::max(n, 1)), static_cast<float>(n + 1)};
}

// One row of the update, plane by plane: the frame's values, the stack's and where the result goes
// (the frame's own row is fine), the counts before and after (never the same row: a stack's counts
// are never written once it is committed), and the outlier mask or null.
struct RowPointers {
    const float* const* frame;
    const float* const* stack;
    float* const* result;
    std::size_t planes;
    const ushort* count;
    ushort* new_count;
    const uchar* mask;
};

// Where the frame contributes (in the footprint, every plane finite, not masked): the new mean,
// count + 1; elsewhere the stack's value, rescaled where it had a mean, count kept. Gives the
// covered pixels the mask left out. Vectorised without branches over the footprint.
long long combine_row(Scales scales, const RowPointers& row, Span span, int cols);

// Mean: M′ = M + (x − M) / (c + 1) where the frame contributes, count + 1; M elsewhere, written
// over the frame's values, the counts into new_counts (allocated when it does not fit).
// With a clip model, outliers and their surroundings do not contribute. Gives the number of
// covered pixels that were rejected.
long long mean(cv::Mat& frame, const cv::Mat& stack, const cv::Mat& counts, cv::Mat& new_counts,
               const Footprint& footprint, const ClipModel* clip = nullptr);

// Sum of n frames so far (see sum_scales); the frame then makes it (n + 1) times the new mean.
// Pixels that no frame has covered keep their value.
void sum(cv::Mat& frame, const cv::Mat& stack, const cv::Mat& counts, cv::Mat& new_counts, const Footprint& footprint,
         int n);

}  // namespace nightloom::combine
