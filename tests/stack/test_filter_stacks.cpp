// Mono frames taken through a filter wheel: each filter gets a stack of its own, all aligned on
// the first frame, even where a narrowband filter shows the stars in other proportions.

#include "step_stacker.h"

#include "star_field.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace nightloom;
using stelmatch::testing::Star;

namespace {

const cv::Size FIELD(360, 270);

// How much of each star's light a filter passes: narrowband filters pass little, and a star's
// colour decides how much, so the brightest stars are not the same ones in every filter.
double passed(const QString& filter, std::size_t star) {
    // A lookup with at() throws for a name missing here, so a filter needs its share in this table
    // before a test can use it.
    static const std::map<QString, double> share{{"L", 1.0},   {"R", 0.4},     {"G", 0.35},   {"B", 0.3},
                                                 {"Ha", 0.08}, {"OIII", 0.05}, {"SII", 0.04}, {"Clear-X", 0.9}};
    // The remainder gives each of the 90 stars a colour of its own. Star 0 gets 0.4 and star 1
    // gets 0.628, so L passes 1.6 of star 0 and 1.372 of star 1, while R passes 0.16 and 0.251:
    // the order of the two shares turns round.
    const double colour = 0.4 + 1.2 * static_cast<double>((star * 7919) % 100) / 100.0;  // 0.4 … 1.6
    const bool red_filter = filter == "R" || filter == "Ha" || filter == "SII";
    return share.at(filter) * (red_filter ? colour : 2.0 - colour);
}

struct FilterFrame {
    QString filter;  // empty: none
    cv::Point2d shift;
};

class FilterStacksTest : public ::testing::Test {
protected:
    ImagePtr frame(const FilterFrame& wanted, int index) {
        std::vector<Star> stars = stelmatch::testing::transformed(
            _stars, stelmatch::testing::about_centre({180, 135}, 0.0, 1.0, wanted.shift));
        // The share goes by the star's place in the list, so a star keeps its colour from frame to
        // frame only while the list keeps its order.
        for (std::size_t i = 0; i < stars.size(); ++i)
            stars[i].flux *= wanted.filter.isEmpty() ? 1.0 : passed(wanted.filter, i);
        // The sky takes star 0's share, 320 in L but 6.4 in Ha. The median check in
        // each_filter_gets_its_frames_aligned repeats this expression, so the two must change
        // together.
        const double sky = wanted.filter.isEmpty() ? 200 : 200 * passed(wanted.filter, 0);
        auto image = std::make_shared<Image>(
            stelmatch::testing::render(FIELD, stars, {sky, 3.0, 1.6, static_cast<std::uint64_t>(100 + index)}));
        image->origin = QStringLiteral("frame %1").arg(index);
        image->exposure_time = 60;
        // Without a filter the field stays unset instead of holding an empty string.
        if (!wanted.filter.isEmpty()) image->filter = wanted.filter;
        return image;
    }

    void each_filter_gets_its_frames_aligned(StackingMode mode);

    // The stars reach 20 px beyond the frame on each side, more than any shift used here, so
    // shifted frames have stars up to their edges.
    const std::vector<Star> _stars = stelmatch::testing::random_stars(90, cv::Rect2d(-20, -20, 400, 310), 5, 2e4, 6e5);
    SignalingQueue queue;
    VisualProfile visual;
};

TEST_F(FilterStacksTest, EachFilterGetsItsFramesAlignedOnTheFirstFrame) {
    // A failed ASSERT in the helper returns from the helper only, so the second mode still runs,
    // with a new stacker.
    for (const StackingMode mode : {StackingMode::mean, StackingMode::sum}) {
        SCOPED_TRACE(mode == StackingMode::sum ? "sum" : "mean");
        each_filter_gets_its_frames_aligned(mode);
    }
}

void FilterStacksTest::each_filter_gets_its_frames_aligned(StackingMode mode) {
    StepStacker stacker(queue, visual);
    stacker.set_stacking_mode(mode);
    // Both spies must exist before the first step, since a spy records only what is emitted after
    // it is connected.
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    QSignalSpy reports(&stacker, &Stacker::frame_reported_signal);
    // The unshifted L frame comes first, which makes the positions in _stars the reference's own.
    // L and R return after other filters, so they must join their earlier stacks.
    const std::vector<FilterFrame> sequence{
        {"L", {0, 0}},        {"R", {3.2, -1.5}}, {"G", {-2.7, 2.1}}, {"B", {1.4, 4.3}},        {"Ha", {-4.1, -3.6}},
        {"OIII", {5.3, 1.2}}, {"L", {2.2, 2.8}},  {"R", {-1.3, 0.7}}, {"Clear-X", {0.6, -2.4}},
    };
    for (std::size_t i = 0; i < sequence.size(); ++i) stacker.step(frame(sequence[i], static_cast<int>(i)));

    ASSERT_EQ(reports.count(), static_cast<int>(sequence.size()));
    for (int i = 0; i < reports.count(); ++i) {
        const auto report = reports.at(i).at(0).value<FrameReport>();
        EXPECT_TRUE(is_stacked(report.verdict)) << report.frame.toStdString() << ": " << report.reason.toStdString();
        EXPECT_EQ(report.filter, sequence[static_cast<std::size_t>(i)].filter);
    }
    EXPECT_EQ(stacker.size(), 9);
    ASSERT_EQ(results.count(), 9);
    const ImagePtr newest = results.last().at(0).value<ImagePtr>();
    ASSERT_TRUE(newest->filter_stacks);
    std::map<QString, int> counts;
    for (const FilterStack& stack : *newest->filter_stacks) {
        counts[stack.filter] = stack.record.frame_count;
        EXPECT_DOUBLE_EQ(stack.record.total_exposure, 60.0 * stack.record.frame_count) << stack.filter.toStdString();
        // Every filter's stack lies on the reference's grid: its brightest star where that
        // star is in the first frame.
        cv::Point peak;
        cv::minMaxLoc(stack.pixels(cv::Rect(20, 20, 320, 230)), nullptr, nullptr, nullptr, &peak);
        // The peak was found inside the window, so its corner is added back. The window keeps 20
        // px from the edges, clear of borders that a shifted frame leaves uncovered.
        const cv::Point2d found(peak.x + 20, peak.y + 20);
        // A sum holds each frame's sky once per frame; a mean, once.
        const double frames = mode == StackingMode::sum ? stack.record.frame_count : 1;
        // The copy is needed twice over: a window into a larger picture is not continuous and
        // cannot be reshaped to one row, and nth_element reorders the pixels in place.
        cv::Mat sky = stack.pixels(cv::Rect(20, 20, 320, 230)).clone().reshape(1, 1);
        std::nth_element(sky.begin<float>(), sky.begin<float>() + sky.cols / 2, sky.end<float>());
        // Stars cover few pixels, so the median is the sky. Two L frames summed give about 640, or
        // 320 per frame, with 64 allowed either way. An Ha stack levelled to the L sky would fail,
        // as it must stay near 6.4.
        EXPECT_NEAR(sky.at<float>(sky.cols / 2) / frames,
                    200 * passed(stack.filter, 0), 0.2 * 200 * passed(stack.filter, 0))
            << stack.filter.toStdString();
        double nearest = 1e9;
        for (const Star& star : _stars) nearest = std::min(nearest, cv::norm(star.position - found));
        // Any star will do, since the brightest differs between filters. Rounding to a whole pixel
        // alone can cost 0.71 px, which leaves little for misalignment; the Ha frame unaligned
        // would be about 5.5 px off.
        EXPECT_LT(nearest, 0.8) << stack.filter.toStdString();
    }
    const std::map<QString, int> expected{{"L", 2},  {"R", 2},    {"G", 1},      {"B", 1},
                                          {"Ha", 1}, {"OIII", 1}, {"Clear-X", 1}};
    EXPECT_EQ(counts, expected);
    // In the palettes' order, the unknown filter last.
    EXPECT_EQ(newest->filter_stacks->front().filter, "L");
    EXPECT_EQ(newest->filter_stacks->back().filter, "Clear-X");
}

TEST_F(FilterStacksTest, DroppingAFiltersOnlyFrameLeavesTheOtherStacks) {
    StepStacker stacker(queue, visual);
    stacker.step(frame({"L", {0, 0}}, 0));
    stacker.step(frame({"L", {1.5, 1}}, 1));
    stacker.step(frame({"Ha", {-2, 3}}, 2));
    ASSERT_EQ(stacker.size(), 3);
    ASSERT_TRUE(stacker.drop_last_frame());
    EXPECT_EQ(stacker.size(), 2);
    const ImagePtr stack = stacker.last_stack();
    ASSERT_TRUE(stack);
    ASSERT_TRUE(stack->filter_stacks);
    // The Ha stack goes with its only frame instead of staying in the list with a count of zero.
    ASSERT_EQ(stack->filter_stacks->size(), 1U);
    EXPECT_EQ(stack->filter_stacks->front().filter, "L");
    EXPECT_EQ(stack->filter_stacks->front().record.frame_count, 2);
    // The filter starts again from an empty stack, still on the reference.
    stacker.step(frame({"Ha", {2, -1}}, 3));
    EXPECT_EQ(stacker.size(), 3);
    EXPECT_EQ(stacker.last_stack()->filter_stacks->size(), 2U);
}

TEST_F(FilterStacksTest, FramesWithoutFilterCarryNoStacksPerFilter) {
    StepStacker stacker(queue, visual);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    stacker.step(frame({"", {0, 0}}, 0));
    stacker.step(frame({"", {2, 1}}, 1));
    ASSERT_EQ(results.count(), 2);
    // Not even an empty list is attached to the result when no frame names a filter, and the saved
    // stack names none either.
    EXPECT_FALSE(results.last().at(0).value<ImagePtr>()->filter_stacks);
    EXPECT_TRUE(stacker.saved_stack().filters.isEmpty());
}

}  // namespace
