#include "frame_measures.h"

#include "combine_noise.h"
#include "core/config.h"

namespace nightloom {

double pixel_scale_arcsec(double pixel_size_um, double focal_length_mm) {
    // 206,265 arcseconds in a radian; micrometres over millimetres.
    return 206.264806 * pixel_size_um / focal_length_mm;
}

FrameQuality measure_frame(const Image& frame, const cv::Mat& detection_plane, const stelmatch::ControlPoints& stars,
                           int star_count) {
    FrameQuality quality;
    quality.star_count = star_count;
    if (const std::optional<stelmatch::StarShapes> shapes = stelmatch::measure_star_shapes(detection_plane, stars)) {
        quality.fwhm = shapes->fwhm;
        quality.eccentricity = shapes->eccentricity;
        const double pixel_size = frame.pixel_size_um.value_or(config::get_pixel_size_um());
        const double focal_length = frame.focal_length_mm.value_or(config::get_focal_length_mm());
        if (pixel_size > 0 && focal_length > 0) quality.fwhm_arcsec = shapes->fwhm * pixel_scale_arcsec(pixel_size, focal_length);
    }
    const cv::Size size = detection_plane.size();
    for (const combine::PlaneStatistics& plane : combine::measure_planes(frame.data, combine::whole_frame(size))) {
        quality.background.push_back(plane.level);
        quality.noise.push_back(plane.sigma);
    }
    return quality;
}

}  // namespace nightloom
