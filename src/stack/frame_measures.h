#pragma once
// The figures of a frame that observers judge a night by, from the stars that the alignment
// already found in it: no second search for stars.

#include "model/frame_quality.h"
#include "model/image.h"
#include "stacking_settings.h"

#include <stelmatch/stelmatch.h>

#include <optional>
#include <vector>

namespace nightloom {

// Star count (every star-like peak of the plane, however many), star shapes measured at stars
// (positions in the frame), the sky's level and noise per plane, and the FWHM in arcseconds when
// the frame's header or optics give the pixel size and the focal length.
FrameQuality measure_frame(const Image& frame, const cv::Mat& detection_plane, const stelmatch::ControlPoints& stars,
                           const OpticsDefaults& optics);

// Star-like peaks of a plane: local maxima that stand 5 sigma above the sky around them, on a
// copy binned 2x2 (quick, and still a peak for every star of 1.5 px FWHM or more).
int count_stars(const cv::Mat& plane);

// The light of a star at a known position: its sum within the aperture above the median of
// the ring around it.
struct StarLight {
    cv::Point2d position;
    double flux = 0;
};

// Photometry of stars in one plane with one aperture, so that frames of one stack compare.
class StarPhotometry {
public:
    // The aperture is wide enough for the stars of a frame of worse seeing too.
    explicit StarPhotometry(std::optional<double> reference_fwhm);

    // Stars too near the edge, saturated (within a hair of the plane's brightest pixel) or
    // without light above the sky are left out.
    std::vector<StarLight> measure(const cv::Mat& plane, const stelmatch::ControlPoints& stars) const;

    // The median ratio of the frame's stars' light to the same stars' in the reference, pair by
    // pair (frame_stars[i] is reference_stars[i]); nothing with fewer than 5 pairs measured.
    std::optional<double> transparency(const cv::Mat& frame_plane, const stelmatch::ControlPoints& frame_stars,
                                       const stelmatch::ControlPoints& reference_stars,
                                       const std::vector<StarLight>& reference_light) const;

private:
    int _radius;
};

// Arcseconds per pixel for a pixel size in micrometres and a focal length in millimetres.
double pixel_scale_arcsec(double pixel_size_um, double focal_length_mm);

}  // namespace nightloom
