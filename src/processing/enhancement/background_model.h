#pragma once
// The sky background of a linear stack as a smooth surface per colour plane: sampled on a grid
// of cells over a binned copy, with stars, objects and empty borders masked out, and fitted by
// a two-dimensional polynomial. Light pollution, moonlight and vignetting make such gradients
// and colour casts; removing them leaves the sky flat and neutral for the autostretch.

#include <opencv2/core.hpp>

#include <vector>

namespace nightloom {

inline constexpr int BACKGROUND_MIN_DEGREE = 1;
inline constexpr int BACKGROUND_MAX_DEGREE = 4;

struct BackgroundModel {
    int degree = 0;
    int rows = 0;
    int cols = 0;
    // Per plane, the coefficients of x^i·y^j for i + j <= degree in the order of
    // polynomial_terms(), over x and y scaled onto -1 … 1 across the image.
    std::vector<std::vector<double>> coefficients;
    // The neutral level the sky is given back: the mean over the planes of their median sky.
    double pedestal = 0;
    // Grid cells that carried the fit (for messages and tests).
    int cells_used = 0;

    bool empty() const { return coefficients.empty(); }
    // The fitted sky of a plane at a pixel.
    double value_at(int plane, double row, double col) const;
};

// Fits the background of planes of one size (float32, 2-D). Gives an empty model when the
// image is too small, or too much of it is covered, to sample the sky reliably. Degrees
// outside 1 … 4 are brought into that range.
BackgroundModel fit_background(const std::vector<cv::Mat>& planes, int degree);

// output = input - sky + pedestal, plane by plane (outputs allocated as needed, may be the
// inputs). Pixels at exactly 0, where an aligned frame left no data, stay 0.
void subtract_background(const std::vector<cv::Mat>& planes, const BackgroundModel& model,
                         std::vector<cv::Mat>& outputs);

}  // namespace nightloom
