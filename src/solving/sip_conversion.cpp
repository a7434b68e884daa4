/*
 * Copies the linear TAN part, the picture size and the four SIP polynomials between the two
 * records field by field. The reference pixel is copied with no offset, so both sides must count
 * pixels from the same origin.
 */
#include "solving/sip_conversion.h"

#include <algorithm>

namespace nightloom::solving {

namespace {

// The order is clamped to 0 through MAX_ORDER - 1, the highest power the table can index, while
// the whole table is copied whatever the order.
void copy_terms(const double (&from)[SIP_MAXORDER][SIP_MAXORDER], SipPolynomial& to, int order) {
    to.order = std::clamp(order, 0, SipPolynomial::MAX_ORDER - 1);
    for (int p = 0; p < SIP_MAXORDER; ++p)
        for (int q = 0; q < SIP_MAXORDER; ++q) to.terms[p][q] = from[p][q];
}

void copy_terms(const SipPolynomial& from, double (&to)[SIP_MAXORDER][SIP_MAXORDER], int& order) {
    order = from.order;
    for (int p = 0; p < SIP_MAXORDER; ++p)
        for (int q = 0; q < SIP_MAXORDER; ++q) to[p][q] = from.terms[p][q];
}

}  // namespace

// Both overloads run to SIP_MAXORDER over tables of either side, so differing sizes would overrun
// one or drop terms.
static_assert(SIP_MAXORDER == SipPolynomial::MAX_ORDER);

sip_t to_sip(const SkyWcs& wcs) {
    // Zeroed first, so members not assigned below hold no stray values.
    sip_t sip{};
    for (int i = 0; i < 2; ++i) {
        sip.wcstan.crval[i] = wcs.crval[i];
        sip.wcstan.crpix[i] = wcs.crpix[i];
        for (int j = 0; j < 2; ++j) sip.wcstan.cd[i][j] = wcs.cd[i][j];
    }
    sip.wcstan.imagew = wcs.image_width;
    sip.wcstan.imageh = wcs.image_height;
    copy_terms(wcs.a, sip.a, sip.a_order);
    copy_terms(wcs.b, sip.b, sip.b_order);
    copy_terms(wcs.ap, sip.ap, sip.ap_order);
    copy_terms(wcs.bp, sip.bp, sip.bp_order);
    return sip;
}

SkyWcs from_sip(const sip_t& sip) {
    SkyWcs wcs;
    for (int i = 0; i < 2; ++i) {
        wcs.crval[i] = sip.wcstan.crval[i];
        wcs.crpix[i] = sip.wcstan.crpix[i];
        for (int j = 0; j < 2; ++j) wcs.cd[i][j] = sip.wcstan.cd[i][j];
    }
    // The cast drops any fraction: 1000.9 becomes 1000.
    wcs.image_width = static_cast<int>(sip.wcstan.imagew);
    wcs.image_height = static_cast<int>(sip.wcstan.imageh);
    copy_terms(sip.a, wcs.a, sip.a_order);
    copy_terms(sip.b, wcs.b, sip.b_order);
    copy_terms(sip.ap, wcs.ap, sip.ap_order);
    copy_terms(sip.bp, wcs.bp, sip.bp_order);
    return wcs;
}

}  // namespace nightloom::solving
