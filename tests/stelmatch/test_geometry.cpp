// The similarity transformation, triangle invariants, and registration of position lists.
#include <stelmatch/stelmatch.h>
#include "stelmatch/invariants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stelmatch {
namespace {

TEST(SimilarityTransform, MatrixInverseAndApplyAgree) {
    const SimilarityTransform transform(1.5, CV_PI / 6, {10, -4});
    // Both factors already contain the scale: c is about 1.299 and s is 0.75.
    const double c = 1.5 * std::cos(CV_PI / 6);
    const double s = 1.5 * std::sin(CV_PI / 6);
    const cv::Matx33d expected(c, -s, 10, s, c, -4, 0, 0, 1);
    EXPECT_LT(cv::norm(transform.params() - expected, cv::NORM_INF), 1e-12);
    EXPECT_NEAR(transform.scale(), 1.5, 1e-12);
    EXPECT_NEAR(transform.rotation(), CV_PI / 6, 1e-12);

    const cv::Point2d p(3, 7);
    const cv::Point2d moved = transform(p);
    // For (3, 7) this is 3.897 - 5.25 + 10 = 8.647, and the next line gives 2.25 + 9.093 - 4 =
    // 7.343. Rotation and scale come before the translation.
    EXPECT_NEAR(moved.x, c * 3 - s * 7 + 10, 1e-12);
    EXPECT_NEAR(moved.y, s * 3 + c * 7 - 4, 1e-12);
    EXPECT_LT(cv::norm(transform.inverse()(moved) - p), 1e-12);
    EXPECT_LT(cv::norm(transform.inverse().params() * transform.params() - cv::Matx33d::eye(), cv::NORM_INF), 1e-12);
    // Compared without a tolerance: a matrix has to pass through from_matrix and back unchanged to
    // the last bit.
    EXPECT_EQ(SimilarityTransform::from_matrix(transform.params()).params(), transform.params());
}

TEST(Invariants, RightTriangleIsArrangedByItsSides) {
    const ControlPoints points{{0, 0}, {3, 0}, {0, 4}};
    // The same triangle is given from three starting vertices, and the result may not depend on
    // which index comes first.
    for (const auto& [i1, i2, i3] : {std::array{0, 1, 2}, std::array{2, 0, 1}, std::array{1, 2, 0}}) {
        const auto triangle = _arrangetriplet(points, i1, i2, i3);
        ASSERT_TRUE(triangle);
        // The sides are 3 (points 0 and 1), 4 (0 and 2) and 5 (1 and 2). Vertex 0 joins the
        // shortest and middle sides, 2 the middle and longest, 1 the longest and shortest. This
        // fixed order is what lets the vertices of two alike triangles be paired one to one.
        EXPECT_EQ(triangle->asterism, (Asterism{0, 2, 1}));
        // Longest over middle, 5 / 4; the next value is middle over shortest, 4 / 3. Ratios of
        // sides do not change with scale, rotation or shift.
        EXPECT_DOUBLE_EQ(triangle->invariant[0], 1.25);
        EXPECT_DOUBLE_EQ(triangle->invariant[1], 4.0 / 3.0);
    }
    // Two coincident points give a side of length zero, which has no usable ratio, so no triangle
    // is returned.
    EXPECT_FALSE(_arrangetriplet(ControlPoints{{1, 1}, {1, 1}, {5, 2}}, 0, 1, 2));
}

TEST(Invariants, EachTriangleOfANeighbourhoodCountsOnce) {
    // Five stars are every star's whole neighbourhood: 5 times the same 10 triangles.
    const ControlPoints points{{0, 0}, {10, 1}, {3, 17}, {25, 9}, {14, 30}};
    const Invariants found = _generate_invariants(points);
    EXPECT_EQ(found.invariants.size(), 10U);
    EXPECT_EQ(found.asterisms.size(), 10U);
    for (std::size_t i = 0; i < found.invariants.size(); ++i) {
        // The two lists run in parallel: asterism i must reproduce invariant i when it is arranged
        // again.
        const auto again = _arrangetriplet(points, found.asterisms[i][0], found.asterisms[i][1], found.asterisms[i][2]);
        EXPECT_EQ(again->invariant, found.invariants[i]);
        EXPECT_GE(found.invariants[i][0], 1.0);
        EXPECT_GE(found.invariants[i][1], 1.0);
    }
}

// The generator is seeded anew in each call, so the callers get the same 30 points.
ControlPoints scattered_points() {
    ControlPoints points;
    cv::RNG rng(3);
    for (int i = 0; i < 30; ++i) points.emplace_back(rng.uniform(0.0, 500.0), rng.uniform(0.0, 300.0));
    return points;
}

TEST(FindTransform, ShiftedPositionsGiveThatShift) {
    const ControlPoints source = scattered_points();
    ControlPoints target;
    for (const cv::Point2d& p : source) target.push_back(p + cv::Point2d(12, -7));

    const TransformMatch match = find_transform(source, target, 1);

    EXPECT_NEAR(match.transform.scale(), 1.0, 1e-9);
    EXPECT_NEAR(match.transform.rotation(), 0.0, 1e-9);
    EXPECT_NEAR(match.transform.translation().x, 12.0, 1e-9);
    EXPECT_NEAR(match.transform.translation().y, -7.0, 1e-9);
    EXPECT_GE(match.match_count(), 10U);
    for (std::size_t i = 0; i < match.match_count(); ++i) {
        // Entry i of one list is the partner of entry i of the other, so each pair must differ by
        // the shift itself.
        EXPECT_LT(cv::norm(match.source_matches[i] + cv::Point2d(12, -7) - match.target_matches[i]), 1e-9);
    }
}

TEST(FindTransform, QuarterTurnGivesHalfPiAndUnitScale) {
    const ControlPoints source = scattered_points();
    ControlPoints target;
    // (x, y) goes to (300 - y, x), a quarter turn. As y stays below 300, adding 300 keeps the
    // turned positions positive.
    for (const cv::Point2d& p : source) target.emplace_back(-p.y + 300, p.x);

    const TransformMatch match = find_transform(source, target, 2);

    EXPECT_NEAR(std::abs(match.transform.rotation()), CV_PI / 2, 1e-9);
    EXPECT_NEAR(match.transform.scale(), 1.0, 1e-9);
}

TEST(FindTransform, ConsensusDoesNotDependOnTheDraw) {
    // Centroids a pixel or so off: the fit of one small triangle carries distant stars
    // beyond the tolerance, while the fit of all true matches keeps them within it.
    ControlPoints source;
    ControlPoints target;
    cv::RNG rng(4);
    // Fifty pairs are exactly as many positions as find_transform uses, so none is cut off.
    for (int i = 0; i < 50; ++i) {
        const cv::Point2d p(rng.uniform(0.0, 2000.0), rng.uniform(0.0, 1400.0));
        source.push_back(p);
        target.push_back(p + cv::Point2d(40 + rng.gaussian(0.35), -25 + rng.gaussian(0.35)));
    }
    const TransformMatch first = find_transform(source, target, 0);
    EXPECT_GE(first.match_count(), 45U);
    for (std::uint64_t seed = 1; seed < 30; ++seed) {
        const TransformMatch match = find_transform(source, target, seed);
        EXPECT_EQ(match.match_count(), first.match_count()) << "seed " << seed;
        // Differences this small, with centroids scattered by 0.35 pixels, mean that the seeds end
        // in a fit of the same matches and not just in similar ones.
        EXPECT_LT(cv::norm(match.transform.params() - first.transform.params(), cv::NORM_INF), 1e-9) << "seed " << seed;
    }
}

}  // namespace
}  // namespace stelmatch
