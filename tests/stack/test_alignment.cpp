/*
 * Checks that a star match made on a centred part of the frame holds for the whole frame. A table
 * pins the subset's position and size, and a second test pins the change of origin. The
 * parameterised test then draws one sky twice, still and drifted, cuts the same subset from both
 * pictures, matches the pair and hands the match to whole_frame_alignment with the anchor stars of
 * the whole reference. The drift is known, so its inverse is the truth that the frame's corners
 * are measured against.
 */
#include "stack/alignment.h"

#include "star_field.h"

#include <gtest/gtest.h>

#include <string>

using namespace nightloom;

// The expected sizes are not simply the ratio times the length: at 0.33, 1080 rows give the 357
// rows from 361 to 717, though 0.33 x 1080 is 356.4. At 1.0 the last column and row stay out.
TEST(CentredSubset, Table) {
    const struct {
        cv::Size frame;
        double ratio;
        cv::Rect expected;
    } cases[] = {
        // Columns 864 to 1054 and rows 486 to 592, both ends included.
        {{1920, 1080}, 0.1, cv::Rect(864, 486, 191, 107)},
        {{1920, 1080}, 0.33, cv::Rect(643, 361, 633, 357)},
        {{1920, 1080}, 1.0, cv::Rect(0, 0, 1919, 1079)},
        // Portrait: the same subset turned, centred on the frame's centre.
        {{1080, 1920}, 0.1, cv::Rect(486, 864, 107, 191)},
        {{1080, 1920}, 0.33, cv::Rect(361, 643, 357, 633)},
        {{1080, 1920}, 1.0, cv::Rect(0, 0, 1079, 1919)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alignment::centred_subset(c.frame, c.ratio), c.expected) << c.frame << " " << c.ratio;
}

TEST(ToWholeFrame, RotationAboutTheSubsetOriginBecomesAWholeFrameMap) {
    const stelmatch::SimilarityTransform subset(1.01, 0.2, {3.0, -4.0});
    const cv::Point origin(500, 300);
    const auto whole = alignment::to_whole_frame(subset, origin);
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(1000, 700), cv::Point2d(512.5, 310.25)}) {
        // Into subset coordinates, through the match, and back: the frame's (512.5, 310.25) is
        // (12.5, 10.25) in the subset.
        const cv::Point2d expected = subset(p - cv::Point2d(origin)) + cv::Point2d(origin);
        const cv::Point2d got = whole(p);
        EXPECT_NEAR(got.x, expected.x, 1e-9);
        EXPECT_NEAR(got.y, expected.y, 1e-9);
    }
}

namespace {

using stelmatch::testing::Star;

const cv::Size DRIFT_FRAME(1500, 1000);

// A wide sky around the frame, and a denser centre so that the smallest subset holds enough
// stars to be matched, as the centre of a real field does.
const std::vector<Star>& drift_sky() {
    // Built once, so the reference and the frame show the same stars. The wide sky alone would put
    // about 3 stars into a 150 x 100 px subset. Its 150 px margin fills the edges that a drift
    // uncovers; the longest shift below is about 47 px.
    static const std::vector<Star> stars = [] {
        std::vector<Star> all = stelmatch::testing::random_stars(500, cv::Rect2d(-150, -150, 1800, 1300), 11);
        for (const Star& star : stelmatch::testing::random_stars(45, cv::Rect2d(670, 445, 160, 110), 12))
            all.push_back(star);
        return all;
    }();
    return stars;
}

double largest_corner_error(const stelmatch::SimilarityTransform& found, const stelmatch::SimilarityTransform& truth) {
    return stelmatch::testing::largest_corner_error(found, truth, DRIFT_FRAME);
}

struct DriftCase {
    // Becomes the end of the GoogleTest name, so it must be unique and hold only letters, digits
    // and underscores.
    std::string name;
    double ratio;
    double rotation;
    cv::Point2d shift;
    double sky_noise;  // against star peaks of about 190 to 19000
};

class WholeFrameAlignment : public ::testing::TestWithParam<DriftCase> {};

// The frame drifted and turned from the reference: whatever subset the stars were matched on,
// the whole-frame transformation carries the frame's corners within 0.15 px of the truth.
TEST_P(WholeFrameAlignment, CornersLandWithinFifteenHundredthsOfAPixel) {
    const DriftCase& c = GetParam();
    const cv::Point2d centre((DRIFT_FRAME.width - 1) / 2.0, (DRIFT_FRAME.height - 1) / 2.0);
    const stelmatch::SimilarityTransform drift = stelmatch::testing::about_centre(centre, c.rotation, 1.0, c.shift);
    const cv::Mat reference = stelmatch::testing::render(DRIFT_FRAME, drift_sky(), {1000.0, c.sky_noise, 1.6, 1});
    const cv::Mat frame = stelmatch::testing::render(DRIFT_FRAME, stelmatch::testing::transformed(drift_sky(), drift),
                                                     {1000.0, c.sky_noise, 1.6, 2});
    // The drift carries reference positions into the frame, while the alignment carries the frame
    // back onto the reference.
    const stelmatch::SimilarityTransform truth = drift.inverse();

    const cv::Rect subset = alignment::centred_subset(DRIFT_FRAME, c.ratio);
    const stelmatch::TransformMatch match =
        stelmatch::find_transform(frame(subset), stelmatch::find_control_points(reference(subset)), 5);
    const alignment::Alignment aligned =
        alignment::whole_frame_alignment(match, subset.tl(), frame, stelmatch::find_anchor_stars(reference));

    // Recorded for comparison, without a limit. A tenth subset reaches about 90 px from the centre
    // and the frame about 900, so a turn error worth 0.05 px at the subset's corner grows to 0.5
    // px at the frame's.
    RecordProperty("subset_only_corner_error_px", std::to_string(largest_corner_error(
                                                      alignment::to_whole_frame(match.transform, subset.tl()), truth)));
    RecordProperty("corner_error_px", std::to_string(largest_corner_error(aligned.transform, truth)));
    RecordProperty("anchor_pairs", static_cast<int>(aligned.anchor_pairs));
    // A good subset match could meet the corner limit by itself; this makes sure that anchor stars
    // were paired as well.
    EXPECT_GE(aligned.anchor_pairs, 30U);
    EXPECT_LT(largest_corner_error(aligned.transform, truth), 0.15);
}

INSTANTIATE_TEST_SUITE_P(Drifts, WholeFrameAlignment,
                         ::testing::Values(DriftCase{"tenth_small_turn", 0.1, 0.0035, {12, -7}, 20},
                                           DriftCase{"tenth_noisy_turn", 0.1, -0.006, {-25, 18}, 60},
                                           DriftCase{"tenth_shift_only", 0.1, 0.0, {40.3, -3.7}, 40},
                                           DriftCase{"third_turn", 0.33, 0.012, {30, 20}, 20},
                                           DriftCase{"whole_large_turn", 1.0, 0.026, {-40, 25}, 20},
                                           DriftCase{"whole_noisy_turn", 1.0, -0.02, {15, 35}, 80}),
                         [](const ::testing::TestParamInfo<DriftCase>& info) { return info.param.name; });

}  // namespace
