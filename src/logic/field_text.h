#pragma once
// A solved field told as observers read it: for the session log, the window and data.json.

#include "model/sky_wcs.h"

#include <QString>

namespace nightloom {

struct FieldSummary {
    double ra_deg = 0, dec_deg = 0;  // J2000, the picture's centre
    QString ra_text, dec_text;       // sexagesimal
    double scale_arcsec = 0;
    double width_deg = 0, height_deg = 0;
    double rotation_deg = 0;  // the picture's up, east of north
    bool mirrored = false;
};

FieldSummary summary_of(const SkyWcs& wcs);

}  // namespace nightloom
