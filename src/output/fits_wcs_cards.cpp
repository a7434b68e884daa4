#include "output/fits_wcs_cards.h"

#include <string>

namespace nightloom {

namespace {

// FITS numbers pixels from 1 at the centre of the first one; the picture's own coordinates
// from 0.
constexpr double FITS_FIRST_PIXEL = 1.0;

bool has_distortion(const SkyWcs& wcs) { return wcs.a.order > 0 || wcs.b.order > 0; }

void write_number(fitsfile* file, const std::string& key, double value, const char* comment, int& status) {
    fits_update_key_dbl(file, key.c_str(), value, -15, comment, &status);
}

void write_polynomial(fitsfile* file, const char* name, const SipPolynomial& polynomial, int& status) {
    if (polynomial.order <= 0) return;
    const std::string prefix(name);
    fits_update_key_lng(file, (prefix + "_ORDER").c_str(), polynomial.order, "SIP polynomial order", &status);
    for (int p = 0; p <= polynomial.order; ++p)
        for (int q = 0; p + q <= polynomial.order; ++q)
            if (polynomial.terms[p][q] != 0.0)
                write_number(file, prefix + "_" + std::to_string(p) + "_" + std::to_string(q), polynomial.terms[p][q],
                             nullptr, status);
}

}  // namespace

void write_wcs_cards(fitsfile* file, const SkyWcs& wcs, int& status) {
    const bool sip = has_distortion(wcs);
    fits_update_key_str(file, "CTYPE1", sip ? "RA---TAN-SIP" : "RA---TAN", "gnomonic projection", &status);
    fits_update_key_str(file, "CTYPE2", sip ? "DEC--TAN-SIP" : "DEC--TAN", "gnomonic projection", &status);
    fits_update_key_str(file, "CUNIT1", "deg", nullptr, &status);
    fits_update_key_str(file, "CUNIT2", "deg", nullptr, &status);
    fits_update_key_str(file, "RADESYS", "FK5", "equatorial coordinates", &status);
    fits_update_key_dbl(file, "EQUINOX", 2000.0, -7, "J2000", &status);
    write_number(file, "CRVAL1", wcs.crval[0], "[deg] right ascension of the tangent point", status);
    write_number(file, "CRVAL2", wcs.crval[1], "[deg] declination of the tangent point", status);
    write_number(file, "CRPIX1", wcs.crpix[0] + FITS_FIRST_PIXEL, "column of the tangent point", status);
    write_number(file, "CRPIX2", wcs.crpix[1] + FITS_FIRST_PIXEL, "row of the tangent point", status);
    write_number(file, "CD1_1", wcs.cd[0][0], "[deg/px]", status);
    write_number(file, "CD1_2", wcs.cd[0][1], "[deg/px]", status);
    write_number(file, "CD2_1", wcs.cd[1][0], "[deg/px]", status);
    write_number(file, "CD2_2", wcs.cd[1][1], "[deg/px]", status);
    if (!sip) return;
    write_polynomial(file, "A", wcs.a, status);
    write_polynomial(file, "B", wcs.b, status);
    write_polynomial(file, "AP", wcs.ap, status);
    write_polynomial(file, "BP", wcs.bp, status);
}

}  // namespace nightloom
