/*
 * Compares the display pass, which does stretch, levels, colour balance, conversion, histogram and
 * screen picture in one go, with the same work done by separate stages. Both routes share the
 * stage objects and so their settings, but each publishes into its own DynamicData. The synthetic
 * stacks are built to reach the awkward spots: a colour cast, a gradient, bright stars, a zero
 * border and a row length off the vector width. Samples may differ by one level on very few
 * elements; the newest frame, which is only stretched, must match exactly.
 */
#include "enhancement_fixtures.h"
#include "model/array_utils.h"
#include "model/live_data.h"
#include "processing/display/histogram_computer.h"
#include "processing/display/qimage_generator.h"
#include "processing/enhancement/convert_for_output.h"
#include "processing/enhancement/post_process.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

// A small linear stack: a sky cast orange with a gradient, noise, stars of all brightnesses, a
// faint blue object and the zero border an alignment leaves. 107 columns: rows that end off the
// vector width.
cv::Mat stack_plane(int plane, std::mt19937& random) {
    const int rows = 70;
    const int cols = 107;
    const double sky[] = {2400, 1800, 1500};
    cv::Mat values(rows, cols, CV_32F);
    // The noise comes from OpenCV's own generator, so the seed passed in by the callers fixes only
    // where the stars fall.
    cv::randn(values, sky[plane], 40);
    for (int r = 0; r < rows; ++r) values.row(r) += r * 3.0;
    std::uniform_int_distribution<int> row(0, rows - 1), col(0, cols - 1);
    // Star levels climb from 3000 to 63000 (s = 24), from barely above the sky to nearly the top
    // of the 16-bit range.
    for (int s = 0; s < 25; ++s) cv::circle(values, {col(random), row(random)}, 1, cv::Scalar(3000 + 2500 * s), -1);
    if (plane == 2) cv::circle(values, {60, 30}, 12, cv::Scalar(2200), -1);
    // The border is cleared last, so that it also cuts through stars drawn at the edge.
    values.rowRange(0, 3).setTo(0);
    values.colRange(0, 4).setTo(0);
    return values;
}

ImagePtr colour_stack() {
    std::mt19937 random(7);
    // The planes share one generator and are drawn in this order, so each gets other star
    // positions. Calling stack_plane directly in the arguments of colour_image would leave the
    // order to the compiler.
    const cv::Mat red = stack_plane(0, random), green = stack_plane(1, random), blue = stack_plane(2, random);
    return colour_image(red, green, blue);
}

ImagePtr grey_stack() {
    std::mt19937 random(11);
    return grey_image(stack_plane(1, random));
}

struct Outputs {
    cv::Mat samples;
    std::vector<std::vector<int>> histograms;
    long long black_clipped = 0;
    std::shared_ptr<const QImage> screen;
};

// The stages one after another, each over the whole image, as the chain ran them before the
// display pass did their work.
Outputs stage_by_stage(const AdjustableStages& stages, const ImagePtr& stack) {
    DynamicData live_data;
    QueueItem current = stack;
    // The conversion has to precede the last two, which work on 16-bit samples. These two publish
    // into live_data, from where the results are collected below.
    for (const ProcessorPtr& stage : std::vector<ProcessorPtr>{
             stages.autostretch, stages.levels, stages.color_balance, std::make_shared<ConvertForOutput>(),
             std::make_shared<HistogramComputer>(live_data), std::make_shared<QImageGenerator>(live_data)})
        current = stage->process_image(current);
    return {image_in(current)->as_channels().clone(), live_data.histogram_container()->get_histograms(),
            live_data.histogram_container()->black_clipped, live_data.post_processor_result_qimage()};
}

Outputs in_one_pass(const AdjustableStages& stages, const ImagePtr& stack) {
    DynamicData live_data;
    DisplayPass pass(stages.autostretch, stages.levels, stages.color_balance, live_data, DisplayPass::Shows::stack);
    const ImagePtr result = pass.process_image(stack);
    return {result->as_channels().clone(), live_data.histogram_container()->get_histograms(),
            live_data.histogram_container()->black_clipped, live_data.post_processor_result_qimage()};
}

// Every element of a continuous array of any shape, in a row.
cv::Mat flat(const cv::Mat& m) { return cv::Mat(1, static_cast<int>(m.total()) * m.channels(), m.depth(), m.data); }

double largest_difference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat difference;
    // absdiff is needed for unsigned samples: a plain subtraction saturates at 0 wherever b is the
    // larger and would miss those differences. flat only wraps the existing data, so both matrices
    // must be continuous and outlive the call.
    cv::absdiff(flat(a), flat(b), difference);
    double largest = 0;
    cv::minMaxLoc(difference, nullptr, &largest);
    return largest;
}

}  // namespace

TEST(DisplayPass, GivesWhatTheStagesOneAfterAnotherGive) {
    using Stages = const AdjustableStages&;
    struct Case {
        const char* what;
        ImagePtr stack;
        std::function<void(Stages)> set;
    };
    const std::vector<Case> cases{
        {"defaults: stretch and a neutral sky", colour_stack(), [](Stages) {}},
        {"levels: midtones, black and white", colour_stack(),
         [](Stages s) {
             s.levels->parameters().midtones->set_value(1.4);
             s.levels->parameters().black->set_value(2000.0);
             s.levels->parameters().white->set_value(60000.0);
         }},
        {"gains and raised saturation", colour_stack(),
         [](Stages s) {
             s.color_balance->parameters().red->set_value(1.2);
             s.color_balance->parameters().blue->set_value(0.9);
             s.color_balance->parameters().saturation->set_value(1.5);
         }},
        {"lowered saturation, no neutral sky", colour_stack(),
         [](Stages s) {
             s.color_balance->parameters().neutral_sky->set_value(false);
             s.color_balance->parameters().saturation->set_value(0.4);
         }},
        {"no stretch: levels on the linear values", colour_stack(),
         [](Stages s) {
             s.autostretch->parameters().active->set_value(false);
             s.levels->parameters().white->set_value(20000.0);
         }},
        {"nothing on: a plain conversion", colour_stack(),
         [](Stages s) {
             // Levels stay active, but at their defaults of 0, 1 and 65535.
             s.autostretch->parameters().active->set_value(false);
             s.color_balance->parameters().active->set_value(false);
         }},
        {"black above everything", colour_stack(), [](Stages s) { s.levels->parameters().black->set_value(65535.0); }},
        {"grey stack with midtones", grey_stack(), [](Stages s) { s.levels->parameters().midtones->set_value(0.6); }},
    };
    for (const Case& c : cases) {
        DynamicData unused;
        const PostProcessStages stages = make_post_process_stages(unused);
        c.set(stages.adjustable);
        const cv::Mat stack_before = c.stack->data.clone();
        // The pass gets the stack itself, to prove that it only reads it. The separate stages may
        // write into their input and therefore get a clone, which leaves the stack intact.
        const Outputs one_pass = in_one_pass(stages.adjustable, c.stack);
        EXPECT_EQ(largest_difference(c.stack->data, stack_before), 0) << c.what << ": the stack is only read";
        const Outputs expected = stage_by_stage(stages.adjustable, c.stack->clone());

        // Type and size are asserted first because the elementwise comparisons below need arrays
        // of equal length and depth.
        ASSERT_EQ(one_pass.samples.type(), expected.samples.type()) << c.what;
        ASSERT_EQ(one_pass.samples.size(), expected.samples.size()) << c.what;
        // The neutral sky's sample may round a last bit otherwise than whole rows do: a 16-bit
        // level at most, on a few pixels.
        const double largest = largest_difference(one_pass.samples, expected.samples);
        EXPECT_LE(largest, 1) << c.what;
        // Histograms and clipping counts can only be expected to agree when every sample does: a
        // sample that is 0 on one side and 1 on the other already changes the count of black
        // pixels.
        if (largest == 0) {
            EXPECT_EQ(one_pass.histograms, expected.histograms) << c.what;
            EXPECT_EQ(one_pass.black_clipped, expected.black_clipped) << c.what;
            EXPECT_EQ(*one_pass.screen, *expected.screen) << c.what;
        }
        cv::Mat differing;
        cv::compare(flat(one_pass.samples), flat(expected.samples), differing, cv::CMP_NE);
        // At most one element in a thousand may differ, rounded down: 22 of the 70 * 107 * 3 =
        // 22470 in a colour stack, 7 of the 7490 in a grey one.
        EXPECT_LE(cv::countNonZero(differing), static_cast<int>(differing.total() / 1000)) << c.what;
    }
}

TEST(DisplayPass, NewestFrameIsShownStretchedWithoutTouchingTheStacksPicture) {
    DynamicData live_data;
    const LastFrameStages stages = make_last_frame_stages(live_data);
    const ImagePtr frame = colour_stack();
    const ImagePtr result = stages.display->process_image(frame);
    ASSERT_TRUE(live_data.last_frame_qimage());
    // The stack's picture and histogram stay unset, so showing a new frame cannot replace what is
    // displayed for the stack.
    EXPECT_FALSE(live_data.post_processor_result_qimage());
    EXPECT_FALSE(live_data.histogram_container());

    DynamicData reference;
    // The reference is made after the display pass has run, since the conversion changes the image
    // it is given and the frame might not be linear any more. It uses the same stretch stage,
    // hence the same strength.
    QueueItem stretched = stages.autostretch->process_image(frame);
    stretched = ConvertForOutput().process_image(stretched);
    LastFrameImageGenerator(reference).process_image(stretched);
    // No tolerance here: without a neutral sky there is no sample that could round differently.
    EXPECT_EQ(largest_difference(result->as_channels(), image_in(stretched)->as_channels()), 0);
    EXPECT_EQ(*live_data.last_frame_qimage(), *reference.last_frame_qimage());
}
