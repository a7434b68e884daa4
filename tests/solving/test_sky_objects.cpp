/*
 * Checks where catalogue objects land in a picture of known pointing, how they are named and
 * ordered, and how sky coordinates are written as text. The positions follow from plain geometry
 * around one nebula, so a wrong sign in rotation or mirroring shows up as a shift of hundreds of
 * pixels.
 */
#include "solving/sky_objects.h"
#include "solving/sky_text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nightloom::solving {
namespace {

// M 42 in the OpenNGC catalogue; its largest dimension is 90'.
constexpr SkyPosition ORION_NEBULA{83.8187, -5.38967};
constexpr double SCALE = 4.0;  // arcsec per pixel
constexpr int SIDE = 1001;     // centre pixel (500, 500)

TEST(SkyObjects, LieWhereThePicturesOrientationPutsThem) {
    // The field centre is 0.2 degrees (180 px) north of the nebula; where the nebula shows
    // depends on which way the picture's up points and whether the sky is mirrored.
    const SkyPosition centre{ORION_NEBULA.ra_deg, ORION_NEBULA.dec_deg + 0.2};
    struct Case {
        double rotation;
        bool mirrored;
        double x, y;
    };
    // With rotation 0 the nebula, south of the centre, lies below it: 500 + 180 = 680, as y grows
    // downwards. Half a turn puts it at 320. A quarter turn moves it sideways, and mirroring swaps
    // the side.
    for (const Case c : {Case{0, false, 500, 680}, Case{180, false, 500, 320}, Case{90, false, 320, 500},
                         Case{90, true, 680, 500}, Case{270, false, 680, 500}}) {
        const PlateSolution field = pointing(centre, SCALE, c.rotation, c.mirrored, SIDE, SIDE);
        const auto objects = objects_in_field(field);
        const auto nebula = std::find_if(objects.begin(), objects.end(),
                                         [](const SkyObject& o) { return o.name == "M 42 Orion Nebula"; });
        ASSERT_NE(nebula, objects.end()) << c.rotation;
        EXPECT_NEAR(nebula->pixel.x, c.x, 1.0) << c.rotation << (c.mirrored ? " mirrored" : "");
        EXPECT_NEAR(nebula->pixel.y, c.y, 1.0) << c.rotation << (c.mirrored ? " mirrored" : "");
        // Half of the 90' is 45', or 2700 arcseconds, which is 675 pixels.
        EXPECT_NEAR(nebula->radius_px, 45 * 60 / SCALE, 1e-6);
        // A rotation of 0 may come back as a hair under 360, so the expected value is then 360
        // instead of 0.
        EXPECT_NEAR(field.rotation_deg(), c.rotation == 0 ? 360 * (field.rotation_deg() > 180) : c.rotation, 1e-6);
        EXPECT_EQ(field.mirrored(), c.mirrored);
    }
}

TEST(SkyObjects, LabelsPreferTheMessierNumberAndKeepTheCommonName) {
    const auto objects = objects_in_field(pointing({10.6847, 41.2690}, 6.0, 0, false, 1200, 800));
    const auto named = [&objects](const std::string& name) {
        return std::any_of(objects.begin(), objects.end(), [&name](const SkyObject& o) { return o.name == name; });
    };
    EXPECT_TRUE(named("M 31 Andromeda Galaxy"));
    EXPECT_TRUE(named("M 32"));
    // Largest first; objects of equal size may stand in any order.
    EXPECT_TRUE(std::is_sorted(objects.begin(), objects.end(),
                               [](const SkyObject& a, const SkyObject& b) { return a.size_arcmin > b.size_arcmin; }));
}

// Rounding carries through the units: 359.99999 degrees would be 24h and wraps to 00h, and
// 89.99999 becomes a full 90. A negative right ascension wraps as well, -15 being 345 degrees or
// 23h. A declination that rounds to zero loses its minus sign.
TEST(SkyText, WritesSexagesimalRoundedAsAWhole) {
    EXPECT_EQ(right_ascension_text(ORION_NEBULA.ra_deg), "05h 35m 16.5s");
    EXPECT_EQ(declination_text(ORION_NEBULA.dec_deg), "-05\u00b0 23\u2032 23\u2033");
    EXPECT_EQ(right_ascension_text(359.99999), "00h 00m 00.0s");
    EXPECT_EQ(right_ascension_text(-15.0), "23h 00m 00.0s");
    EXPECT_EQ(declination_text(-0.00001), "+00\u00b0 00\u2032 00\u2033");
    EXPECT_EQ(declination_text(89.99999), "+90\u00b0 00\u2032 00\u2033");
}

}  // namespace
}  // namespace nightloom::solving
