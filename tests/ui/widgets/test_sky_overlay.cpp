// The names of the objects over the stack: never over one another, never off the picture, and
// the overlay's rings where the field's objects are.

#include "solving/plate_solution.h"
#include "ui/widgets/label_placement.h"
#include "ui/widgets/sky_overlay.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>

#include <gtest/gtest.h>

#include <memory>

using namespace nightloom;

TEST(LabelPlacement, NamesTakeTheFirstFreeSideInsideThePictureOrNone) {
    const QSizeF picture(200, 100);
    const QSizeF name(40, 10);
    const std::vector<LabelRequest> requests{
        {{50, 50}, 5, name},   // right of it
        {{100, 50}, 5, name},  // its left would cover the first's name: it goes right
        {{195, 50}, 2, name},  // no room on the right: left
        {{50, 50}, 5, name},   // the same place as the first: it goes left
        {{5, 5}, 4, QSizeF(300, 10)},  // wider than the picture: left out
    };
    const auto placed = place_labels(requests, picture);
    ASSERT_EQ(placed.size(), requests.size());
    ASSERT_TRUE(placed[0]);
    EXPECT_EQ(placed[0]->left(), 50 + 5 + 2.5);
    ASSERT_TRUE(placed[1]);
    EXPECT_EQ(placed[1]->left(), 100 + 5 + 2.5);
    ASSERT_TRUE(placed[2]);
    EXPECT_LT(placed[2]->right(), 195);
    ASSERT_TRUE(placed[3]);
    EXPECT_LT(placed[3]->right(), 45);
    EXPECT_FALSE(placed[4]);
    const QRectF inside(QPointF(0, 0), picture);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i]) continue;
        EXPECT_TRUE(inside.contains(*placed[i])) << i;
        for (std::size_t j = 0; j < i; ++j)
            if (placed[j]) EXPECT_FALSE(placed[i]->intersects(*placed[j])) << i << " over " << j;
    }
}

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
