#pragma once
// A frame's solve as the program asks for it: the stars already found in it, brightest first,
// and the hints its file and the user's optics settings give.

#include "model/image.h"
#include "solving/plate_solver.h"

#include <opencv2/core.hpp>

#include <optional>
#include <vector>

namespace nightloom::solving {

// The user's optics; 0 stands for unknown.
struct OpticsSettings {
    double pixel_size_um = 0;
    double focal_length_mm = 0;
    double pixel_scale_arcsec = 0;  // for cameras whose files tell neither
};

// How far the true scale may lie from the optics' figure: focal lengths are nominal, reducers
// approximate.
inline constexpr double SCALE_HINT_TOLERANCE = 0.1;
// How far the field's centre may lie from the pointing a file records: a mount's goto, unaligned.
inline constexpr double POINTING_HINT_RADIUS = 5.0;  // degrees

// The file's pixel size and focal length, each falling back to the settings'; else the
// settings' pixel scale; else nothing.
std::optional<ScaleRange> scale_hint(const Image& frame, const OpticsSettings& optics);

std::optional<PositionHint> position_hint(const Image& frame);

// frame: its hints only, so a record without pixels does; size: the picture's. stars: positions
// brightest first, as the alignment lists them; they get falling fluxes.
SolveRequest field_request(const Image& frame, cv::Size size, const std::vector<cv::Point2d>& stars,
                           const OpticsSettings& optics, double time_limit);

}  // namespace nightloom::solving
