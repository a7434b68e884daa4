/*
 * Stores a picture's sky coordinates as FITS header cards and reads them back. Both directions
 * share the key names and the shift between pixel counting from 0 and from 1, so a change to one
 * needs the same change in the other. Writing passes one CFITSIO status through all calls: after
 * the first error the later ones do nothing, and the caller need check it only once. Reading uses
 * a fresh status for each key, so a missing optional card does not spoil the next.
 */
#include "output/fits_wcs_cards.h"

#include <string>

namespace nightloom {

namespace {

// FITS numbers pixels from 1 at the centre of the first one; the picture's own coordinates
// from 0.
constexpr double FITS_FIRST_PIXEL = 1.0;

// Only the forward polynomials A and B count: AP and BP alone cause no SIP cards at all.
bool has_distortion(const SkyWcs& wcs) { return wcs.a.order > 0 || wcs.b.order > 0; }

// Replaces the card if the key exists, else appends it. The negative count asks CFITSIO for 15
// significant digits rather than 15 decimals, so tiny coefficients keep their precision.
void write_number(fitsfile* file, const std::string& key, double value, const char* comment, int& status) {
    fits_update_key_dbl(file, key.c_str(), value, -15, comment, &status);
}

// Zero terms get no card, and read_polynomial takes a missing one as 0. Order 2 covers the six
// terms with p + q up to 2: 0_0, 0_1, 0_2, 1_0, 1_1 and 2_0.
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

// Gives nothing both for a missing card and for one that is not a number.
std::optional<double> read_number(fitsfile* file, const std::string& key) {
    double value = 0;
    int status = 0;
    if (fits_read_key(file, TDOUBLE, key.c_str(), &value, nullptr, &status) != 0) return std::nullopt;
    return value;
}

void read_polynomial(fitsfile* file, const char* name, SipPolynomial& polynomial) {
    const std::string prefix(name);
    const auto order = read_number(file, prefix + "_ORDER");
    // Checked before the cast, so an absurd order from a file reaches neither the int nor the
    // array. The polynomial then stays as it was.
    if (!order || *order < 1 || *order >= SipPolynomial::MAX_ORDER) return;
    polynomial.order = static_cast<int>(*order);
    for (int p = 0; p <= polynomial.order; ++p)
        for (int q = 0; p + q <= polynomial.order; ++q)
            polynomial.terms[p][q] =
                read_number(file, prefix + "_" + std::to_string(p) + "_" + std::to_string(q)).value_or(0.0);
}

}  // namespace

// Matching only the beginning accepts both "RA---TAN" and "RA---TAN-SIP". All eight numbers are
// required, and one missing gives no result, while the polynomials are optional. The picture's
// size is taken from the caller, not from the header.
std::optional<SkyWcs> read_wcs_cards(fitsfile* file, int width, int height) {
    char type[FLEN_VALUE] = {};
    int status = 0;
    if (fits_read_key(file, TSTRING, "CTYPE1", type, nullptr, &status) != 0 ||
        std::string(type).rfind("RA---TAN", 0) != 0)
        return std::nullopt;
    SkyWcs wcs;
    const char* keys[] = {"CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CD1_1", "CD1_2", "CD2_1", "CD2_2"};
    double values[8] = {};
    for (int k = 0; k < 8; ++k) {
        const auto value = read_number(file, keys[k]);
        if (!value) return std::nullopt;
        values[k] = *value;
    }
    wcs.crval = {values[0], values[1]};
    // A reference pixel of 100.5 in the file becomes 99.5 here, and write_wcs_cards adds the 1
    // again.
    wcs.crpix = {values[2] - FITS_FIRST_PIXEL, values[3] - FITS_FIRST_PIXEL};
    wcs.cd = {{{values[4], values[5]}, {values[6], values[7]}}};
    read_polynomial(file, "A", wcs.a);
    read_polynomial(file, "B", wcs.b);
    read_polynomial(file, "AP", wcs.ap);
    read_polynomial(file, "BP", wcs.bp);
    wcs.image_width = width;
    wcs.image_height = height;
    return wcs;
}

void write_wcs_cards(fitsfile* file, const SkyWcs& wcs, int& status) {
    // The "-SIP" suffix tells other readers to apply the polynomials, so it must appear exactly
    // when their cards are written below.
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
    // Without distortion the plain cards above are the whole solution.
    if (!sip) return;
    write_polynomial(file, "A", wcs.a, status);
    write_polynomial(file, "B", wcs.b, status);
    write_polynomial(file, "AP", wcs.ap, status);
    write_polynomial(file, "BP", wcs.bp, status);
}

}  // namespace nightloom
