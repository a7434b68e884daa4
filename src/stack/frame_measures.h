#pragma once
// The figures of a frame that observers judge a night by, from the stars that the alignment
// already found in it: no second search for stars.

#include "model/frame_quality.h"
#include "model/image.h"
#include "stacking_settings.h"

#include <stelmatch/stelmatch.h>

namespace nightloom {

// Star count, star shapes measured at stars (positions in the frame), the sky's level and noise
// per plane, and the FWHM in arcseconds when the frame's header or optics give the pixel size
// and the focal length.
FrameQuality measure_frame(const Image& frame, const cv::Mat& detection_plane, const stelmatch::ControlPoints& stars,
                           int star_count, const OpticsDefaults& optics);

// Arcseconds per pixel for a pixel size in micrometres and a focal length in millimetres.
double pixel_scale_arcsec(double pixel_size_um, double focal_length_mm);

}  // namespace nightloom
