#pragma once
// The program's WCS record and libastrometry's sip_t, one into the other.

#include "model/sky_wcs.h"
#include "solving/astrometry_c.h"

namespace nightloom::solving {

sip_t to_sip(const SkyWcs& wcs);
SkyWcs from_sip(const sip_t& sip);

}  // namespace nightloom::solving
