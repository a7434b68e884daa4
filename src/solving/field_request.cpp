/*
 * Turns a frame's recorded optics and pointing, with the user's settings as fallback, into the
 * ranges and star list of a solve request. Hints that cannot be formed stay empty.
 */
#include "solving/field_request.h"

#include <cmath>

namespace nightloom::solving {

namespace {
constexpr double ARCSEC_PER_RADIAN = 206264.806;
}

std::optional<ScaleRange> scale_hint(const Image& frame, const OpticsSettings& optics) {
    const double pixel_size = frame.pixel_size_um.value_or(optics.pixel_size_um);
    const double focal_length = frame.focal_length_mm.value_or(optics.focal_length_mm);
    double scale = 0;
    // Micrometres become millimetres first: 3.76 um at 500 mm gives about 1.55 arcsec per pixel,
    // and so a range of about 1.40 to 1.71.
    if (pixel_size > 0 && focal_length > 0)
        scale = ARCSEC_PER_RADIAN * pixel_size * 1e-3 / focal_length;
    else if (optics.pixel_scale_arcsec > 0)
        scale = optics.pixel_scale_arcsec;
    // Written as a negation so that NaN is refused along with zero and negative scales.
    if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
    return ScaleRange{scale * (1 - SCALE_HINT_TOLERANCE), scale * (1 + SCALE_HINT_TOLERANCE)};
}

std::optional<PositionHint> position_hint(const Image& frame) {
    if (!frame.pointing_ra_deg || !frame.pointing_dec_deg) return std::nullopt;
    return PositionHint{{*frame.pointing_ra_deg, *frame.pointing_dec_deg}, POINTING_HINT_RADIUS};
}

SolveRequest field_request(const Image& frame, cv::Size size, const std::vector<cv::Point2d>& stars,
                           const OpticsSettings& optics, double time_limit) {
    SolveRequest request;
    request.width = size.width;
    request.height = size.height;
    request.stars.reserve(stars.size());
    // The fluxes carry nothing but the order: three stars get 3, 2 and 1.
    for (std::size_t i = 0; i < stars.size(); ++i)
        request.stars.push_back({stars[i].x, stars[i].y, static_cast<double>(stars.size() - i)});
    request.scale = scale_hint(frame, optics);
    request.position = position_hint(frame);
    request.time_limit = time_limit;
    return request;
}

}  // namespace nightloom::solving
