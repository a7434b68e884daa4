#pragma once
// A solved field: where each pixel of the picture lies on the sky, and the figures observers
// read off it. Pixel coordinates are the picture's own (x the column, y the row, from the centre
// of the top-left pixel); the picture's up is towards row 0, as it is shown.

#include "model/sky_wcs.h"

#include <memory>
#include <optional>

namespace nightloom::solving {

struct SkyPosition {
    double ra_deg = 0;   // J2000
    double dec_deg = 0;  // J2000
};

struct PixelPosition {
    double x = 0;
    double y = 0;
};

class PlateSolution {
public:
    explicit PlateSolution(const SkyWcs& wcs);

    const SkyWcs& wcs() const { return _wcs; }
    int width() const { return _wcs.image_width; }
    int height() const { return _wcs.image_height; }

    SkyPosition sky_at(PixelPosition pixel) const;
    // Nothing for a point on the far side of the sky from the field.
    std::optional<PixelPosition> pixel_at(SkyPosition sky) const;

    SkyPosition centre() const;                // of the picture, not the tangent point
    double scale_arcsec() const;               // per pixel, at the tangent point
    double width_deg() const;                  // across the columns
    double height_deg() const;                 // across the rows
    // Position angle of the picture's up, east of north, in [0, 360).
    double rotation_deg() const;
    // The sky seen as in a mirror: east and west change places against north up, as a diagonal
    // or a Newtonian without a second reflection gives it.
    bool mirrored() const;

private:
    struct Projection;  // libastrometry's form of the same WCS, made once

    SkyWcs _wcs;
    std::shared_ptr<const Projection> _projection;
};

// The plain TAN projection of a picture of the given size centred on centre, at scale_arcsec per
// pixel, its up at position angle rotation_deg east of north, seen directly or in a mirror.
PlateSolution pointing(SkyPosition centre, double scale_arcsec, double rotation_deg, bool mirrored, int width,
                       int height);

// Angle on the sky between two positions, degrees.
double separation_deg(SkyPosition a, SkyPosition b);

// Position angle of `to` seen from `from`, east of north, degrees in [0, 360).
double position_angle_deg(SkyPosition from, SkyPosition to);

}  // namespace nightloom::solving
