// The demonstration's sky over a whole night: the mount's wander keeps the field within reach
// of the first frame, so that the stack grows all night instead of discarding every frame once
// the field has walked away.

#include "app/demo_sky.h"
#include "cli/simulator/star_field.h"

#include <stelmatch/stelmatch.h>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>

using namespace nightloom;

namespace {

simulator::StarFieldParameters demo_field() {
    simulator::StarFieldParameters field;
    field.frame_size = {demo_sky::WIDTH, demo_sky::HEIGHT};
    field.drift_per_frame = demo_sky::DRIFT_PX;
    field.rotation_per_frame = demo_sky::ROTATION_DEG;
    field.wander_period = demo_sky::WANDER_PERIOD_FRAMES;
    field.seed = 7;
    return field;
}

// How far a frame's corners have moved from where they were in the first frame, in pixels.
double corner_shift(const simulator::StarFieldParameters& field, int frame_index) {
    const cv::Matx23d map = simulator::first_frame_to_frame(field, frame_index);
    const double right = field.frame_size.width - 1, bottom = field.frame_size.height - 1;
    double farthest = 0;
    for (const cv::Vec3d corner :
         std::array<cv::Vec3d, 4>{{{0, 0, 1}, {right, 0, 1}, {0, bottom, 1}, {right, bottom, 1}}}) {
        const cv::Vec2d moved = map * corner;
        farthest = std::max(farthest, cv::norm(moved - cv::Vec2d(corner[0], corner[1])));
    }
    return farthest;
}

cv::Mat grey_frame(const simulator::StarFieldParameters& field, int frame_index) {
    cv::Mat frame;
    simulator::render_frame(field, frame_index, simulator::FrameLayout::Grey).convertTo(frame, CV_32F);
    return frame;
}

}  // namespace

TEST(DemoSky, TheFieldStaysWithinReachOfTheFirstFrameForTenThousandFrames) {
    const simulator::StarFieldParameters field = demo_field();
    double farthest = 0;
    int farthest_frame = 0;
    for (int frame = 0; frame <= 10'000; ++frame) {
        const double shift = corner_shift(field, frame);
        if (shift > farthest) {
            farthest = shift;
            farthest_frame = frame;
        }
    }
    EXPECT_LT(farthest, 0.1 * demo_sky::HEIGHT) << "frame " << farthest_frame;
    EXPECT_GT(farthest, 10.0) << "the field still moves, as under a real mount";
    EXPECT_LT(corner_shift(field, demo_sky::WANDER_PERIOD_FRAMES * 20), 1e-6) << "and comes back every period";

    simulator::StarFieldParameters steady = field;
    steady.wander_period = 0;
    EXPECT_GT(corner_shift(steady, 10'000), demo_sky::WIDTH) << "a steady drift walks the field away";

    // The farthest frame still aligns on the first with more matches than the default threshold.
    const stelmatch::ControlPoints reference = stelmatch::find_control_points(grey_frame(field, 0));
    const stelmatch::TransformMatch match = stelmatch::find_transform(grey_frame(field, farthest_frame), reference);
    EXPECT_GE(match.match_count(), 25u);
    cv::Matx23d expected;
    cv::invertAffineTransform(simulator::first_frame_to_frame(field, farthest_frame), expected);
    const cv::Matx33d found = match.transform.params();
    for (const cv::Vec3d point : {cv::Vec3d(0, 0, 1), cv::Vec3d(demo_sky::WIDTH - 1, demo_sky::HEIGHT - 1, 1)}) {
        const cv::Vec3d mapped = found * point;
        EXPECT_LT(cv::norm(cv::Vec2d(mapped[0], mapped[1]) - expected * point), 1.0);
    }
}
