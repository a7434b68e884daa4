#include "solving/sky_text.h"

#include <spdlog/fmt/fmt.h>

#include <cmath>

namespace nightloom::solving {

std::string right_ascension_text(double ra_deg) {
    double hours = std::fmod(ra_deg, 360.0) / 15.0;
    if (hours < 0) hours += 24.0;
    // Rounded to a tenth of a second first, so that 59.96 s never shows as 60.0.
    const long long tenths = std::llround(hours * 36000.0) % (24LL * 36000);
    return fmt::format("{:02d}h {:02d}m {:04.1f}s", tenths / 36000, tenths / 600 % 60, (tenths % 600) / 10.0);
}

std::string declination_text(double dec_deg) {
    const long long seconds = std::llround(std::abs(dec_deg) * 3600.0);
    return fmt::format("{}{:02d}\u00b0 {:02d}\u2032 {:02d}\u2033", dec_deg < 0 && seconds > 0 ? '-' : '+', seconds / 3600,
                       seconds / 60 % 60, seconds % 60);
}

}  // namespace nightloom::solving
