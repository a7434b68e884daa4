#pragma once
// The linear stack as astronomers' tools read it: a 32-bit float FITS file of the stack's own
// values (no stretch, no levels), written through a temporary file and renamed into place.

#include "model/image.h"
#include "output/image_writer.h"

#include <QString>

namespace nightloom {

// Standard layout in, FITS out: a grey stack as NAXIS = 2 (columns, rows); a colour stack as
// NAXIS = 3 with the red, green and blue planes one after the other (NAXIS3 = 3). Rows are
// written top row first and say so (ROWORDER = 'TOP-DOWN'). Cards: NCOMBINE (frames),
// EXPTIME (total exposure in seconds, left out when no frame told its own), DATE-BEG / DATE-OBS
// (start of the earliest frame), DATE-END (end of the latest frame), CREATOR (program and
// version), when the image carries a stack record; the sky coordinates (fits_wcs_cards.h) when
// its field is solved. Non-finite values are written as they are
// (NaN marks pixels without data). The details name cfitsio's reason on failure.
WriteOutcome write_linear_fits(const Image& stack, const QString& destination);

}  // namespace nightloom
