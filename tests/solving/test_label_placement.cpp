#include "solving/label_placement.h"

#include <gtest/gtest.h>

namespace nightloom::solving {
namespace {

TEST(LabelPlacement, NamesTakeTheFirstFreeSideInsideThePictureOrNone) {
    const double width = 200, height = 100;
    const std::vector<LabelRequest> requests{
        {50, 50, 5, 40, 10},    // right of it
        {100, 50, 5, 40, 10},   // its left would cover the first's name: it goes right
        {195, 50, 2, 40, 10},   // no room on the right: left
        {50, 50, 5, 40, 10},    // the same place as the first: it goes left
        {100, 80, 120, 40, 10},  // a ring larger than the picture: inside it, below its centre
        {5, 5, 4, 300, 10},     // wider than the picture: left out
    };
    const auto placed = place_labels(requests, width, height);
    ASSERT_EQ(placed.size(), requests.size());
    ASSERT_TRUE(placed[0] && placed[1] && placed[2] && placed[3] && placed[4]);
    EXPECT_EQ(placed[0]->x, 50 + 5 + 2.5);
    EXPECT_EQ(placed[1]->x, 100 + 5 + 2.5);
    EXPECT_LT(placed[2]->right(), 195);
    EXPECT_LT(placed[3]->right(), 45);
    EXPECT_GT(placed[4]->y, 80);
    EXPECT_FALSE(placed[5]);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (!placed[i]) continue;
        EXPECT_TRUE(placed[i]->inside(width, height)) << i;
        for (std::size_t j = 0; j < i; ++j)
            if (placed[j]) EXPECT_FALSE(placed[i]->intersects(*placed[j])) << i << " over " << j;
    }
}

}  // namespace
}  // namespace nightloom::solving
