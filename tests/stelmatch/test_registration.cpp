// Star fields with a known similarity between them: the transformation found must carry the
// frame's corners where the true one does.
#include "star_field.h"

#include <stelmatch/stelmatch.h>

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <string>

namespace stelmatch {
namespace {

using testing::Star;

const cv::Size FRAME(600, 400);
const cv::Point2d CENTRE(299.5, 199.5);

// Stars over a wide sky around the frame, so that shifted and turned frames are full too:
// about 120 stars per frame.
const std::vector<Star>& sky_stars() {
    static const std::vector<Star> stars = testing::random_stars(1100, cv::Rect2d(-500, -500, 1600, 1400), 7);
    return stars;
}

double largest_corner_error(const SimilarityTransform& found, const SimilarityTransform& truth) {
    return testing::largest_corner_error(found, truth, FRAME);
}

struct Case {
    std::string name;
    double rotation;
    double scale;
    cv::Point2d shift;
};

class KnownTransform : public ::testing::TestWithParam<Case> {};

TEST_P(KnownTransform, CornersLandWithinATenthOfAPixel) {
    const Case& c = GetParam();
    const SimilarityTransform truth = testing::about_centre(CENTRE, c.rotation, c.scale, c.shift);
    const cv::Mat source = testing::render(FRAME, sky_stars(), {.seed = 1});
    const cv::Mat target = testing::render(FRAME, testing::transformed(sky_stars(), truth), {.seed = 2});

    const TransformMatch match = find_transform(source, target, 42);

    const double error = largest_corner_error(match.transform, truth);
    RecordProperty("corner_error_px", std::to_string(error));
    RecordProperty("matches", static_cast<int>(match.match_count()));
    EXPECT_LT(error, 0.1);
    ASSERT_EQ(match.source_matches.size(), match.target_matches.size());
    EXPECT_GE(match.match_count(), 10U);
    // Every matched pair is a pair of the same star.
    for (std::size_t i = 0; i < match.match_count(); ++i) {
        EXPECT_LT(cv::norm(truth(match.source_matches[i]) - match.target_matches[i]), PIXEL_TOL);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StarFields, KnownTransform,
    ::testing::Values(Case{"small_shift", 0.0, 1.0, {12, -7}}, Case{"quarter_turn", CV_PI / 2, 1.0, {0, 0}},
                      Case{"far_shift", 0.05, 1.0, {200, -150}}, Case{"turn_and_shrink", -2.4, 0.97, {-60, 35}},
                      Case{"turn_and_grow", 1.1, 1.03, {150, 120}}, Case{"half_turn_far_left", 3.0, 1.0, {-200, 0}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(FindTransform, CachedTargetStarsGiveTheSameResult) {
    const SimilarityTransform truth = testing::about_centre(CENTRE, 0.3, 1.01, {25, -40});
    const cv::Mat source = testing::render(FRAME, sky_stars(), {.seed = 3});
    const cv::Mat target = testing::render(FRAME, testing::transformed(sky_stars(), truth), {.seed = 4});

    const ControlPoints cached = find_control_points(target);
    EXPECT_EQ(cached.size(), static_cast<std::size_t>(MAX_CONTROL_POINTS));
    const TransformMatch detected = find_transform(source, target, 5);
    const TransformMatch reused = find_transform(source, cached, 5);

    EXPECT_EQ(detected.transform.params(), reused.transform.params());
    EXPECT_EQ(detected.source_matches, reused.source_matches);
    EXPECT_EQ(detected.target_matches, reused.target_matches);
}

TEST(FindTransform, AcceptsAnyDepthAndNonContiguousViews) {
    const SimilarityTransform truth = testing::about_centre(CENTRE, -0.7, 1.0, {-30, 10});
    const cv::Mat source = testing::render(FRAME, sky_stars(), {.seed = 5});
    const cv::Mat target = testing::render(FRAME, testing::transformed(sky_stars(), truth), {.seed = 6});
    cv::Mat source_16;
    source.convertTo(source_16, CV_16U);
    // A frame less its last row and column, as a view into the whole one.
    const cv::Rect inner(0, 0, FRAME.width - 1, FRAME.height - 1);

    const TransformMatch match = find_transform(source_16(inner), target(inner), 8);

    EXPECT_LT(largest_corner_error(match.transform, truth), 0.1);
}

TEST(FindTransform, IgnoresNonFinitePixels) {
    const SimilarityTransform truth = testing::about_centre(CENTRE, 0.4, 1.0, {15, 20});
    cv::Mat source = testing::render(FRAME, sky_stars(), {.seed = 9});
    const cv::Mat target = testing::render(FRAME, testing::transformed(sky_stars(), truth), {.seed = 10});
    source(cv::Rect(0, 0, 80, 60)).setTo(std::numeric_limits<float>::quiet_NaN());
    source(cv::Rect(500, 300, 100, 100)).setTo(std::numeric_limits<float>::infinity());
    for (int i = 0; i < 200; ++i) {
        source.at<float>((i * 37) % FRAME.height, (i * 101) % FRAME.width) = -std::numeric_limits<float>::infinity();
    }

    const TransformMatch match = find_transform(source, target, 11);

    EXPECT_LT(largest_corner_error(match.transform, truth), 0.1);
}

// A transformation a few pixels off at the corners (a rotation measured on a small part of the
// frame) is brought within a few hundredths of a pixel by the anchors; a frame where none of
// them can be found again leaves nothing to refit on.
TEST(RefineTransform, RoughTransformationsAreRefittedOnTheAnchors) {
    const SimilarityTransform truth = testing::about_centre(CENTRE, 0.02, 1.0, {-8, 14});
    const cv::Mat source = testing::render(FRAME, sky_stars(), {.seed = 17});
    const cv::Mat target = testing::render(FRAME, testing::transformed(sky_stars(), truth), {.seed = 18});
    const AnchorStars anchors = find_anchor_stars(target);
    // Near the middle, where a subset's match is good, the rough one agrees with the truth.
    const cv::Point2d middle = truth(CENTRE);
    const SimilarityTransform rough = testing::about_centre(middle, 0.008, 1.0, {0, 0});
    const SimilarityTransform initial = SimilarityTransform::from_matrix(rough.params() * truth.params());
    ASSERT_GT(largest_corner_error(initial, truth), 2.0);
    const TransformMatch matched{initial,
                                 {CENTRE + cv::Point2d(-40, -30), CENTRE + cv::Point2d(40, 30)},
                                 {middle + cv::Point2d(-40, -30), middle + cv::Point2d(40, 30)}};

    const std::optional<TransformMatch> refined = refine_transform(matched, source, anchors);

    ASSERT_TRUE(refined);
    EXPECT_LT(largest_corner_error(refined->transform, truth), 0.05);
    EXPECT_GE(refined->match_count(), 40U);
    const cv::Mat blank = testing::render(FRAME, {}, {.seed = 19});
    EXPECT_FALSE(refine_transform(matched, blank, anchors));
}

// A frame over a megapixel is searched for stars on a binned copy, where stars of a common
// seeing (3 pixels wide at half maximum) span a binned pixel or two and their positions are
// pixels off: unless the frame itself measures them again, triangles of the same stars disagree
// by more than the tolerance and most matches are lost. Binned by 3 and by 4.
class LargeFrame : public ::testing::TestWithParam<cv::Size> {};

TEST_P(LargeFrame, SmallStarsAreMatchedAndAnchoredAsOnASmallFrame) {
    const cv::Size frame = GetParam();
    const cv::Point2d centre((frame.width - 1) / 2.0, (frame.height - 1) / 2.0);
    const SimilarityTransform truth = testing::about_centre(centre, 0.003, 1.0, {17.3, -9.6});
    const std::vector<Star> stars =
        testing::random_stars(400, cv::Rect2d(-50, -50, frame.width + 100, frame.height + 100), 21, 1e3, 1e5);
    const double seeing = 3.0 / 2.3548;
    const cv::Mat source = testing::render(frame, stars, {.star_sigma = seeing, .seed = 22});
    const cv::Mat target =
        testing::render(frame, testing::transformed(stars, truth), {.star_sigma = seeing, .seed = 23});

    const TransformMatch match = find_transform(source, target, 24);

    EXPECT_GE(match.match_count(), 40U);
    EXPECT_LT(testing::largest_corner_error(match.transform, truth, frame), 0.2);
    for (std::size_t i = 0; i < match.match_count(); ++i) {
        EXPECT_LT(cv::norm(truth(match.source_matches[i]) - match.target_matches[i]), 0.5);
    }
    const std::optional<TransformMatch> refined = refine_transform(match, source, find_anchor_stars(target));
    ASSERT_TRUE(refined);
    EXPECT_GE(refined->match_count(), 60U);
    EXPECT_LT(testing::largest_corner_error(refined->transform, truth, frame), 0.05);
}

INSTANTIATE_TEST_SUITE_P(BinnedSearch, LargeFrame, ::testing::Values(cv::Size(2400, 1800), cv::Size(3600, 2600)),
                         [](const ::testing::TestParamInfo<cv::Size>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

// Bright, knotted nebulosity over most of a binned frame: its clouds must not take the stars'
// places among the control points, in the whole frame or in a centred third of it.
TEST(NebulousSky, StarsAreStillMatched) {
    const cv::Size frame(2400, 1800);
    const cv::Point2d centre((frame.width - 1) / 2.0, (frame.height - 1) / 2.0);
    const SimilarityTransform truth = testing::about_centre(centre, 0.004, 1.0, {-11.4, 6.8});
    const std::vector<Star> stars =
        testing::random_stars(700, cv::Rect2d(-50, -50, frame.width + 100, frame.height + 100), 31, 1e3, 3e5);
    const testing::Sky sky{.level = 1000.0, .noise = 20.0, .star_sigma = 1.8};
    const cv::Mat clouds = testing::nebula(frame, 5000.0, 32);
    cv::Mat moved_clouds;
    const cv::Matx33d forward = truth.params();
    cv::warpAffine(
        clouds, moved_clouds,
        cv::Matx23d(forward(0, 0), forward(0, 1), forward(0, 2), forward(1, 0), forward(1, 1), forward(1, 2)), frame,
        cv::INTER_LINEAR, cv::BORDER_REFLECT);
    const cv::Mat source = testing::render(frame, stars, {sky.level, sky.noise, sky.star_sigma, 33}) + clouds;
    const cv::Mat target =
        testing::render(frame, testing::transformed(stars, truth), {sky.level, sky.noise, sky.star_sigma, 34}) +
        moved_clouds;
    for (const double side : {1.0, 1.0 / 3}) {
        const cv::Rect subset((frame.width - cvRound(frame.width * side)) / 2,
                              (frame.height - cvRound(frame.height * side)) / 2, cvRound(frame.width * side),
                              cvRound(frame.height * side));
        const TransformMatch match = find_transform(source(subset), target(subset), 35);
        EXPECT_GE(match.match_count(), 25U) << "side " << side;
        const cv::Matx33d shift(1, 0, subset.x, 0, 1, subset.y, 0, 0, 1);
        const SimilarityTransform in_frame =
            SimilarityTransform::from_matrix(shift * match.transform.params() * shift.inv());
        EXPECT_LT(testing::largest_corner_error(in_frame, truth, frame), 0.5) << "side " << side;
    }
}

// Knots of nebulosity far brighter than the stars are no points to match: they must not take
// the stars' places among the control points (without the width test, 31 of the 50 were knots).
TEST(FindControlPoints, BrightCloudsAreLeftOut) {
    const std::vector<Star> stars = testing::random_stars(150, cv::Rect2d(20, 20, 760, 560), 41, 1e3, 3e4);
    cv::Mat image = testing::render({800, 600}, stars, {.seed = 42});
    cv::Mat cloud(image.size(), CV_32F, cv::Scalar(0));
    cv::RNG rng(43);
    for (int knot = 0; knot < 40; ++knot)
        cv::circle(cloud, {rng.uniform(0, 800), rng.uniform(0, 600)}, rng.uniform(8, 20),
                   cv::Scalar(rng.uniform(50.0, 200.0)), cv::FILLED);
    cv::GaussianBlur(cloud, cloud, cv::Size(), 4);
    const ControlPoints points = find_control_points(image + cloud);
    ASSERT_EQ(points.size(), static_cast<std::size_t>(MAX_CONTROL_POINTS));
    const auto on_a_star = [&](const cv::Point2d& point) {
        return std::any_of(stars.begin(), stars.end(),
                           [&](const Star& star) { return cv::norm(star.position - point) < 1.0; });
    };
    EXPECT_GE(std::count_if(points.begin(), points.end(), on_a_star), 3 * MAX_CONTROL_POINTS / 4);
}

TEST(RegisterImage, IsTheFoundTransformAppliedOntoTheTarget) {
    const cv::Mat image = testing::render(FRAME, sky_stars(), {.seed = 14});
    const cv::Mat shifted =
        testing::render(FRAME, testing::transformed(sky_stars(), SimilarityTransform(1.0, 0.0, {5, 3})), {.seed = 15});
    const cv::Mat registered = register_image(image, shifted, 16);
    const cv::Mat expected = apply_transform(find_transform(image, shifted, 16).transform, image, shifted);
    EXPECT_EQ(cv::norm(registered, expected, cv::NORM_INF), 0.0);
}

}  // namespace
}  // namespace stelmatch
