// The overlay's rings where the field's objects are, at the size the picture is shown.

#include "solving/plate_solution.h"
#include "ui/widgets/sky_overlay.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>

#include <gtest/gtest.h>

#include <memory>

using namespace nightloom;

TEST(SkyOverlay, RingsSitOnTheObjectsOfTheFieldAtTheShownSize) {
    // M 42 at the centre of a 1000x800 field shown at half size.
    const solving::PlateSolution field = solving::pointing({83.8187, -5.38967}, 4.0, 60, true, 1000, 800);
    const std::unique_ptr<QGraphicsItemGroup> overlay(make_sky_overlay(field.wcs(), QSize(500, 400), false));
    ASSERT_TRUE(overlay);
    bool centred = false, named = false;
    for (QGraphicsItem* item : overlay->childItems()) {
        if (auto* ring = dynamic_cast<QGraphicsEllipseItem*>(item))
            centred = centred || (std::abs(ring->rect().center().x() - 249.75) < 0.5 &&
                                  std::abs(ring->rect().center().y() - 199.75) < 0.5);
        if (auto* label = dynamic_cast<QGraphicsSimpleTextItem*>(item))
            named = named || label->text() == QLatin1String("M 42 Orion Nebula");
    }
    EXPECT_TRUE(centred);
    EXPECT_TRUE(named);
}
