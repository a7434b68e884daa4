#pragma once
// annotations.json, beside the served picture: the catalogued objects of the solved field for
// the viewer page to draw over the picture (the JPEG itself stays clean).
// {"width": W, "height": H, "objects": [{"name", "x", "y", "radius_px", "label": {"x", "y",
// "width", "height"} or null}]} in the stack's pixels from its top-left corner; the labels laid
// out so that none covers another, a fortieth of the picture's height tall. No field: no objects.

#include "model/sky_wcs.h"

#include <QString>

#include <optional>

namespace nightloom {

QString annotations_json(const std::optional<SkyWcs>& field);

}  // namespace nightloom
