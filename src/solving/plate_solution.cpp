#include "solving/plate_solution.h"

#include "solving/sip_conversion.h"

#include <cmath>
#include <numbers>

namespace nightloom::solving {

namespace {
constexpr double RADIANS = std::numbers::pi / 180.0;
// Pixels up from the centre for the rotation: small against the field, large against rounding.
constexpr double ROTATION_STEP = 10.0;
}  // namespace

struct PlateSolution::Projection {
    sip_t sip;
};

PlateSolution::PlateSolution(const SkyWcs& wcs)
    : _wcs(wcs), _projection(std::make_shared<const Projection>(Projection{to_sip(wcs)})) {}

SkyPosition PlateSolution::sky_at(PixelPosition pixel) const {
    SkyPosition sky;
    sip_pixelxy2radec(&_projection->sip, pixel.x, pixel.y, &sky.ra_deg, &sky.dec_deg);
    return sky;
}

std::optional<PixelPosition> PlateSolution::pixel_at(SkyPosition sky) const {
    PixelPosition pixel;
    if (!sip_radec2pixelxy(&_projection->sip, sky.ra_deg, sky.dec_deg, &pixel.x, &pixel.y)) return std::nullopt;
    return pixel;
}

SkyPosition PlateSolution::centre() const { return sky_at({(width() - 1) / 2.0, (height() - 1) / 2.0}); }

double PlateSolution::scale_arcsec() const {
    const auto& cd = _wcs.cd;
    return 3600.0 * std::sqrt(std::abs(cd[0][0] * cd[1][1] - cd[0][1] * cd[1][0]));
}

double PlateSolution::width_deg() const { return width() * scale_arcsec() / 3600.0; }

double PlateSolution::height_deg() const { return height() * scale_arcsec() / 3600.0; }

double PlateSolution::rotation_deg() const {
    const PixelPosition middle{(width() - 1) / 2.0, (height() - 1) / 2.0};
    return position_angle_deg(sky_at(middle), sky_at({middle.x, middle.y - ROTATION_STEP}));
}

bool PlateSolution::mirrored() const {
    // With rows counted downwards, the unmirrored sky (north up, east left) has x towards
    // falling right ascension and y towards falling declination: a positive determinant.
    const auto& cd = _wcs.cd;
    return cd[0][0] * cd[1][1] - cd[0][1] * cd[1][0] < 0;
}

PlateSolution pointing(SkyPosition centre, double scale_arcsec, double rotation_deg, bool mirrored, int width,
                       int height) {
    // Intermediate world coordinates point east and north. The picture's up, (0, -1) in pixels,
    // points at the rotation; its right 90 degrees west of that, or east in a mirror.
    const double scale = scale_arcsec / 3600.0;
    const double angle = rotation_deg * RADIANS;
    const double right = mirrored ? -1.0 : 1.0;
    SkyWcs wcs;
    wcs.crval = {centre.ra_deg, centre.dec_deg};
    wcs.crpix = {(width - 1) / 2.0, (height - 1) / 2.0};
    wcs.cd = {{{-right * scale * std::cos(angle), -scale * std::sin(angle)},
               {right * scale * std::sin(angle), -scale * std::cos(angle)}}};
    wcs.image_width = width;
    wcs.image_height = height;
    return PlateSolution(wcs);
}

double separation_deg(SkyPosition a, SkyPosition b) {
    const double d1 = a.dec_deg * RADIANS, d2 = b.dec_deg * RADIANS;
    const double dra = (b.ra_deg - a.ra_deg) * RADIANS;
    // Vincenty's form: exact at every distance, unlike the cosine rule near zero.
    const double x = std::cos(d1) * std::sin(d2) - std::sin(d1) * std::cos(d2) * std::cos(dra);
    const double y = std::cos(d2) * std::sin(dra);
    const double z = std::sin(d1) * std::sin(d2) + std::cos(d1) * std::cos(d2) * std::cos(dra);
    return std::atan2(std::hypot(x, y), z) / RADIANS;
}

double position_angle_deg(SkyPosition from, SkyPosition to) {
    const double d1 = from.dec_deg * RADIANS, d2 = to.dec_deg * RADIANS;
    const double dra = (to.ra_deg - from.ra_deg) * RADIANS;
    const double angle =
        std::atan2(std::sin(dra) * std::cos(d2), std::cos(d1) * std::sin(d2) - std::sin(d1) * std::cos(d2) * std::cos(dra)) /
        RADIANS;
    return angle < 0 ? angle + 360.0 : angle;
}

}  // namespace nightloom::solving
