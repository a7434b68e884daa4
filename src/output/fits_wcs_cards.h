#pragma once
// A solved field's sky coordinates as FITS header cards: TAN projection with SIP distortion
// (CTYPE, CRVAL, CRPIX, CD, A_ / B_ / AP_ / BP_ terms), J2000 equatorial, as Siril, DS9 and
// astropy read them.

#include "model/sky_wcs.h"

#include <fitsio.h>

#include <optional>

namespace nightloom {

// Writes the cards into the current header of file; cfitsio's status convention (nothing is
// done once status is set).
void write_wcs_cards(fitsfile* file, const SkyWcs& wcs, int& status);

// The sky coordinates write_wcs_cards wrote into the current header of file, for a picture of
// width by height pixels; nothing when the header has no TAN projection.
std::optional<SkyWcs> read_wcs_cards(fitsfile* file, int width, int height);

}  // namespace nightloom
