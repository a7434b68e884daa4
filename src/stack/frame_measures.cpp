#include "frame_measures.h"

#include "combine_noise.h"
#include "model/statistics.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
// A frame's figures are read at a glance and judged against factors: a quarter of the grid that
// the clipping's noise model needs is plenty, at a quarter of the cost.
constexpr int SKY_SAMPLED_ROWS = combine::SAMPLED_ROWS / 4;
// The median shape of this many stars spread over the frame is as good as of all of them.
constexpr std::size_t MEASURED_STARS = 64;

// Star counting: a peak stands this many sigmas above the mean of the binned pixels around it.
constexpr double PEAK_SIGMAS = 5;
constexpr int SKY_BOX = 31;
constexpr double NOISE_SAMPLES = 1e5;

// Photometry: the aperture's radius in reference FWHMs (a star of 1.5 times the seeing still
// gives it all but a thousandth of its light), and the ring of sky beyond it.
constexpr double APERTURE_FWHMS = 3;
constexpr int SMALLEST_APERTURE = 4;
constexpr int RING_GAP = 2;
constexpr int RING_WIDTH = 4;
constexpr double SATURATED = 0.98;  // of the plane's brightest pixel
constexpr std::size_t FEWEST_PAIRS = 5;
// Two lists of one star's position agree to this many pixels: they are copies of one value.
constexpr double SAME_POSITION = 1e-3;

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

int count_stars(const cv::Mat& plane) {
    if (plane.rows < 4 || plane.cols < 4) return 0;
    cv::Mat binned;
    cv::resize(plane, binned, cv::Size(plane.cols / 2, plane.rows / 2), 0, 0, cv::INTER_AREA);
    binned.convertTo(binned, CV_32F);
    cv::Mat sky;
    cv::blur(binned, sky, cv::Size(SKY_BOX, SKY_BOX));
    const cv::Mat excess = binned - sky;
    const int step = std::max(1, static_cast<int>(std::sqrt(excess.total() / NOISE_SAMPLES)));
    std::vector<float> deviations;
    for (int y = 0; y < excess.rows; y += step)
        for (int x = 0; x < excess.cols; x += step)
            if (const float value = excess.at<float>(y, x); std::isfinite(value)) deviations.push_back(std::abs(value));
    const double noise = MAD_TO_SIGMA * median_of(deviations);
    cv::Mat brightest;
    cv::dilate(excess, brightest, cv::Mat::ones(3, 3, CV_8U));
    const cv::Mat peaks = (excess == brightest) & (excess > PEAK_SIGMAS * noise);
    return cv::countNonZero(peaks);
}

StarPhotometry::StarPhotometry(std::optional<double> reference_fwhm)
    : _radius(std::max(SMALLEST_APERTURE,
                       static_cast<int>(std::ceil(APERTURE_FWHMS * reference_fwhm.value_or(SMALLEST_APERTURE))))) {}

std::vector<StarLight> StarPhotometry::measure(const cv::Mat& plane, const stelmatch::ControlPoints& stars) const {
    std::vector<StarLight> measured;
    double brightest = 0;
    cv::minMaxLoc(plane, nullptr, &brightest);
    const int outer = _radius + RING_GAP + RING_WIDTH;
    const cv::Rect inside(outer, outer, plane.cols - 2 * outer, plane.rows - 2 * outer);
    for (const cv::Point2d& star : stars) {
        const cv::Point centre(static_cast<int>(std::lround(star.x)), static_cast<int>(std::lround(star.y)));
        if (!inside.contains(centre)) continue;
        std::vector<double> ring;
        double sum = 0, peak = 0;
        int count = 0;
        bool finite = true;
        for (int dy = -outer; dy <= outer; ++dy) {
            const float* row = plane.ptr<float>(centre.y + dy);
            for (int dx = -outer; dx <= outer; ++dx) {
                const double r = std::hypot(dx, dy);
                const float value = row[centre.x + dx];
                if (r <= _radius) {
                    finite &= std::isfinite(value);
                    sum += value;
                    peak = std::max(peak, static_cast<double>(value));
                    ++count;
                } else if (r > _radius + RING_GAP && r <= outer && std::isfinite(value)) {
                    ring.push_back(value);
                }
            }
        }
        if (!finite || ring.empty() || peak >= SATURATED * brightest) continue;
        const double flux = sum - count * median_of(ring);
        if (flux > 0) measured.push_back({star, flux});
    }
    return measured;
}

std::optional<double> StarPhotometry::transparency(const cv::Mat& frame_plane,
                                                   const stelmatch::ControlPoints& frame_stars,
                                                   const stelmatch::ControlPoints& reference_stars,
                                                   const std::vector<StarLight>& reference_light) const {
    std::vector<double> ratios;
    const std::vector<StarLight> frame_light = measure(frame_plane, frame_stars);
    for (const StarLight& star : frame_light) {
        const auto pair = std::find(frame_stars.begin(), frame_stars.end(), star.position);
        const cv::Point2d reference = reference_stars[static_cast<std::size_t>(pair - frame_stars.begin())];
        const auto known = std::find_if(reference_light.begin(), reference_light.end(), [&](const StarLight& light) {
            return cv::norm(light.position - reference) < SAME_POSITION;
        });
        if (known != reference_light.end()) ratios.push_back(star.flux / known->flux);
    }
    if (ratios.size() < FEWEST_PAIRS) return std::nullopt;
    return median_of(ratios);
}

FrameQuality measure_frame(const Image& frame, const cv::Mat& detection_plane, const stelmatch::ControlPoints& stars,
                           const OpticsDefaults& optics) {
    FrameQuality quality;
    quality.star_count = count_stars(detection_plane);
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
