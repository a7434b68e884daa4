#include "frame_measures.h"

#include "combine_noise.h"

namespace nightloom {

namespace {
// A frame's figures are read at a glance and judged against factors: a quarter of the grid that
// the clipping's noise model needs is plenty, at a quarter of the cost.
constexpr int SKY_SAMPLED_ROWS = combine::SAMPLED_ROWS / 4;
// The median shape of this many stars spread over the frame is as good as of all of them.
constexpr std::size_t MEASURED_STARS = 64;

stelmatch::ControlPoints spread_selection(const stelmatch::ControlPoints& stars) {
    if (stars.size() <= MEASURED_STARS) return stars;
    stelmatch::ControlPoints chosen;
    for (std::size_t i = 0; i < MEASURED_STARS; ++i) chosen.push_back(stars[i * stars.size() / MEASURED_STARS]);
    return chosen;
}
}  // namespace

double pixel_scale_arcsec(double pixel_size_um, double focal_length_mm) {
    // 206,265 arcseconds in a radian; micrometres over millimetres.
    return 206.264806 * pixel_size_um / focal_length_mm;
}

FrameQuality measure_frame(const Image& frame, const cv::Mat& detection_plane, const stelmatch::ControlPoints& stars,
                           int star_count, const OpticsDefaults& optics) {
    FrameQuality quality;
    quality.star_count = star_count;
    if (const std::optional<stelmatch::StarShapes> shapes =
            stelmatch::measure_star_shapes(detection_plane, spread_selection(stars))) {
        quality.fwhm = shapes->fwhm;
        quality.eccentricity = shapes->eccentricity;
        const double pixel_size = frame.pixel_size_um.value_or(optics.pixel_size_um);
        const double focal_length = frame.focal_length_mm.value_or(optics.focal_length_mm);
        if (pixel_size > 0 && focal_length > 0)
            quality.fwhm_arcsec = shapes->fwhm * pixel_scale_arcsec(pixel_size, focal_length);
    }
    const cv::Size size = detection_plane.size();
    for (const combine::PlaneStatistics& plane :
         combine::measure_planes(frame.data, combine::whole_frame(size), SKY_SAMPLED_ROWS)) {
        quality.background.push_back(plane.level);
        quality.noise.push_back(plane.sigma);
    }
    return quality;
}

}  // namespace nightloom
