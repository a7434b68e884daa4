/*
 * Decides whether a frame belongs to the current stack, by name and by distance on the sky.
 * pointing_of fixes a stack's position and field width from its reference frame; another_target
 * then measures each frame against that, and either test alone is enough to report a new target.
 */
#include "target_change.h"

#include "frame_measures.h"
#include "solving/plate_solution.h"
#include "solving/sky_text.h"

#include <algorithm>

namespace nightloom {

namespace {
// False when either side has no name, which leaves the decision to the distance alone.
bool names_another_target(const Image& stack, const Image& frame) {
    // Spaces and case are the capture program's, not the sky's.
    return stack.object_name && frame.object_name &&
           stack.object_name->simplified().compare(frame.object_name->simplified(), Qt::CaseInsensitive) != 0;
}

// Pixel size and focal length fall back separately, so a frame's pixel size may be paired with the
// settings' focal length.
std::optional<double> scale_arcsec_of(const Image& frame, const OpticsDefaults& optics) {
    if (frame.pixel_scale_arcsec) return frame.pixel_scale_arcsec;
    const double pixel_size = frame.pixel_size_um.value_or(optics.pixel_size_um);
    const double focal_length = frame.focal_length_mm.value_or(optics.focal_length_mm);
    if (pixel_size > 0 && focal_length > 0) return pixel_scale_arcsec(pixel_size, focal_length);
    if (optics.pixel_scale_arcsec > 0) return optics.pixel_scale_arcsec;
    return std::nullopt;
}
}  // namespace

std::optional<StackPointing> pointing_of(const Image& reference, const OpticsDefaults& optics) {
    if (!reference.pointing_ra_deg || !reference.pointing_dec_deg) return std::nullopt;
    StackPointing pointing{*reference.pointing_ra_deg, *reference.pointing_dec_deg, ASSUMED_FIELD_DEG, true};
    if (const std::optional<double> scale = scale_arcsec_of(reference, optics)) {
        // 6000 by 4000 pixels at 1.5 arcseconds each give 6000 * 1.5 / 3600 = 2.5 degrees.
        pointing.field_deg = *scale * std::max(reference.width(), reference.height()) / 3600.0;
        pointing.field_assumed = false;
    }
    return pointing;
}

std::optional<double> distance_deg(const StackPointing& stack, const Image& frame) {
    if (!frame.pointing_ra_deg || !frame.pointing_dec_deg) return std::nullopt;
    return solving::separation_deg({stack.ra_deg, stack.dec_deg}, {*frame.pointing_ra_deg, *frame.pointing_dec_deg});
}

std::optional<QString> another_target(const Image& stack, const std::optional<StackPointing>& pointing,
                                      const Image& frame) {
    const std::optional<double> distance = pointing ? distance_deg(*pointing, frame) : std::nullopt;
    // Without a distance nothing counts as moved; a frame exactly one field away still belongs to
    // the stack.
    const bool moved = distance && *distance > pointing->field_deg;
    if (!moved && !names_another_target(stack, frame)) return std::nullopt;
    if (frame.object_name) return QStringLiteral("a new target: %1").arg(*frame.object_name);
    // Reached only by a frame without a name, so it must have moved, and a measured distance means
    // both coordinates are present.
    return QStringLiteral("a new target at %1").arg(sky_position_text(*frame.pointing_ra_deg, *frame.pointing_dec_deg));
}

QString target_name(const QString& object, const std::optional<StackPointing>& pointing) {
    if (!object.isEmpty()) return object;
    return pointing ? sky_position_text(pointing->ra_deg, pointing->dec_deg) : QStringLiteral("target");
}

QString sky_position_text(double ra_deg, double dec_deg) {
    return QStringLiteral("RA %1 Dec %2")
        .arg(QString::fromStdString(solving::right_ascension_text(ra_deg)),
             QString::fromStdString(solving::declination_text(dec_deg)));
}

}  // namespace nightloom
