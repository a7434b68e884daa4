/*
 * Turns a solved field's WCS into plain numbers and sexagesimal texts for display, through a
 * PlateSolution built for that one call.
 */
#include "field_text.h"

#include "solving/plate_solution.h"
#include "solving/sky_text.h"

namespace nightloom {

FieldSummary summary_of(const SkyWcs& wcs) {
    const solving::PlateSolution solution(wcs);
    const solving::SkyPosition centre = solution.centre();
    // Filled by position: these values must keep the order of FieldSummary's fields.
    return {centre.ra_deg,
            centre.dec_deg,
            QString::fromStdString(solving::right_ascension_text(centre.ra_deg)),
            QString::fromStdString(solving::declination_text(centre.dec_deg)),
            solution.scale_arcsec(),
            solution.width_deg(),
            solution.height_deg(),
            solution.rotation_deg(),
            solution.mirrored()};
}

}  // namespace nightloom
