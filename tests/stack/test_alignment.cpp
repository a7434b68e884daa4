#include "stack/alignment.h"

#include <gtest/gtest.h>

using namespace nightloom;

TEST(CentredSubset, Table) {
    const struct {
        int width, height;
        double ratio;
        cv::Size frame;
        cv::Rect expected;
    } cases[] = {
        {1920, 1080, 0.1, {1920, 1080}, cv::Rect(864, 486, 191, 107)},
        {1920, 1080, 0.33, {1920, 1080}, cv::Rect(643, 361, 633, 357)},
        {1920, 1080, 1.0, {1920, 1080}, cv::Rect(0, 0, 1919, 1079)},
        // Columns 864 to 1054 and rows 486 to 592, both ends included.
        // Portrait: rows from the smaller size, columns from the larger, cut at the last column.
        {1920, 1080, 0.1, {1080, 1920}, cv::Rect(864, 486, 191, 107)},
        {1920, 1080, 1.0, {1080, 1920}, cv::Rect(0, 0, 1080, 1079)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alignment::centred_subset(c.width, c.height, c.ratio, c.frame), c.expected) << c.ratio;
}

TEST(ToWholeFrame, RotationAboutTheSubsetOriginBecomesAWholeFrameMap) {
    const stelmatch::SimilarityTransform subset(1.01, 0.2, {3.0, -4.0});
    const cv::Point origin(500, 300);
    const auto whole = alignment::to_whole_frame(subset, origin);
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(1000, 700), cv::Point2d(512.5, 310.25)}) {
        const cv::Point2d expected = subset(p - cv::Point2d(origin)) + cv::Point2d(origin);
        const cv::Point2d got = whole(p);
        EXPECT_NEAR(got.x, expected.x, 1e-9);
        EXPECT_NEAR(got.y, expected.y, 1e-9);
    }
}
