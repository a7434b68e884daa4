#pragma once
// Sky positions as observers write them.

#include <string>

namespace nightloom::solving {

// "05h 35m 17.3s"
std::string right_ascension_text(double ra_deg);
// "-05° 23′ 28″"
std::string declination_text(double dec_deg);

}  // namespace nightloom::solving
