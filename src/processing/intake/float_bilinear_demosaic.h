#pragma once
// Bilinear demosaicing of mosaics OpenCV's own conversion refuses: signed, 32-bit integer and
// floating-point photosites, as calibration programs and cameras written without BZERO leave
// them. Values are kept, not rescaled into a 16-bit range: each missing colour of a photosite
// is the mean of the photosites of that colour among its eight neighbours, which is what
// OpenCV's bilinear conversion computes inside the frame.

#include <opencv2/core.hpp>

namespace nightloom {

// mosaic: one channel of any depth, at least 2 x 2; red_site: where red sits in the 2x2 cell
// (column, row), each 0 or 1, blue diagonally opposite. Gives the red, green and blue planes,
// colour first (3, rows, columns), as 32-bit floats in the mosaic's units. The mosaic is
// mirrored beyond its edges without repeating the edge, so every neighbour keeps its colour.
// Throws cv::Exception for any other input.
cv::Mat demosaic_bilinear_float(const cv::Mat& mosaic, cv::Point red_site);

}  // namespace nightloom
