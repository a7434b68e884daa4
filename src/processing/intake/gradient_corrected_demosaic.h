#pragma once
// Malvar-He-Cutler demosaicing: bilinear interpolation of each missing colour, corrected by the
// Laplacian of the colour that the photosite did see (5x5 linear filters). The correction
// restores the detail that bilinear interpolation smooths away, and because every filter has a
// gain of one for the colour it estimates and of zero for the others, the light of a star is
// kept in every colour: its summed flux, hence its colour, comes out as the sensor saw it.
// The correction brings the noise of the other photosites along, so it is applied only where
// there is detail to restore (stars, sharp nebulosity, with a margin so that it is applied over
// the whole of a star); the sky stays bilinear, and no noisier.
// Beside a star's steep edge the correction overshoots: an estimate is never taken below the
// darkest photosite of its colour that the bilinear estimate averages, so no dark ring is dug
// and nothing goes below what the sensor recorded; and a star's peaks are corrected up by as
// much as its dips are corrected down, so that each colour keeps its light.

#include <opencv2/core.hpp>

namespace nightloom {

// mosaic: one channel of photosites of any depth; red_site: where red sits in the 2x2
// cell (column, row), each 0 or 1, blue diagonally opposite. Gives the red, green and blue planes,
// colour first (3, rows, columns), as 32-bit floats in the mosaic's units: the layout the stacker
// works in, so that no second frame-sized copy is made to get there. A star's peak may go above
// the mosaic's range, and cutting it would remove light.
// Throws cv::Exception for any other input (ProcessingError for a depth with no C++ type).
cv::Mat demosaic_gradient_corrected(const cv::Mat& mosaic, cv::Point red_site);

}  // namespace nightloom
