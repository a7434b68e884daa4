#pragma once
// Where a picture's pixels lie on the sky: a gnomonic (TAN) projection with SIP distortion
// polynomials, in the terms of the FITS WCS and SIP conventions, so that it can be written into
// a FITS header as it is. Pixel coordinates are the picture's own: x the column, y the row,
// from the centre of the top-left pixel (0, 0); a FITS header's CRPIX adds 1 to them.

#include <array>

namespace nightloom {

struct SipPolynomial {
    static constexpr int MAX_ORDER = 10;
    int order = 0;  // 0: no polynomial
    // terms[p][q] multiplies u^p v^q, for p + q <= order.
    std::array<std::array<double, MAX_ORDER>, MAX_ORDER> terms{};
};

struct SkyWcs {
    std::array<double, 2> crval{};  // J2000 right ascension and declination of the tangent point, degrees
    std::array<double, 2> crpix{};  // the tangent point in the picture's pixel coordinates
    std::array<std::array<double, 2>, 2> cd{};  // degrees per pixel; row 0 gives the first world axis
    SipPolynomial a, b;    // pixel to sky: u + f(u, v), v + g(u, v)
    SipPolynomial ap, bp;  // sky to pixel
    int image_width = 0;
    int image_height = 0;
};

}  // namespace nightloom
