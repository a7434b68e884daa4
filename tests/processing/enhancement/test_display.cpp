/*
 * Follows an enhanced image to the screen: conversion to 16 bits, display histograms, the 8-bit
 * picture, and the chain of stages that leads there. Small images with hand-computed results pin
 * down truncation, bin clearing and clipping counts. Histograms and pictures are published through
 * DynamicData, while the processors return the image for the next one. The last two tests build
 * the stages with make_post_process_stages, first to check their order and parameter defaults,
 * then to run difficult inputs through them both stage by stage and as the whole chain.
 */
#include "enhancement_fixtures.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "model/params.h"
#include "processing/display/crunching.h"
#include "processing/display/histogram_computer.h"
#include "processing/display/qimage_generator.h"
#include "processing/enhancement/convert_for_output.h"
#include "processing/enhancement/post_process.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

cv::Mat sixteen_bits(int rows, int cols, std::vector<std::uint16_t> values) {
    // The matrix owns a copy, since the vector is gone when the function returns. The number of
    // values must be a multiple of rows, or reshape fails.
    return cv::Mat(values, true).reshape(1, rows);
}

// Grey (rows, cols) or colour last (rows, cols, 3), as the output conversion leaves them.
ImagePtr output_image(const cv::Mat& data) {
    return std::make_shared<Image>(data, data.dims == 3 ? ColourAxis::last : ColourAxis::none);
}

}  // namespace

// Values are clamped to 0 … 65535 and then cut, not rounded: 12.7 becomes 12, 0.99 becomes 0, and
// NaN becomes 0. The planes are interleaved on the way, so the first pixel (-5, 70000, NaN) comes
// out as 0, 65535, 0 and the second as 12, 65535, 0. The caller gets the same Image object back,
// with its data replaced.
TEST(ConvertForOutput, ColourFirstFloatsBecomeColourLastSixteenBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ImagePtr image = colour_image(row_of({-5, 12.7f}), row_of({70000, 65535}), row_of({nan, 0.99f}));
    const ImagePtr result = ConvertForOutput().process_image(image);
    ASSERT_EQ(result, image);
    EXPECT_EQ(arrays::shape(result->data), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(result->data.depth(), CV_16U);
    EXPECT_EQ(values_of(result->data), (std::vector<double>{0, 65535, 0, 12, 65535, 0}));
}

// A two-dimensional input keeps its shape, and doubles follow the same rule as floats: 65535.9 is
// cut to 65535 and -1 is raised to 0.
TEST(ConvertForOutput, GreyDoublesStayGrey) {
    const ImagePtr image = std::make_shared<Image>((cv::Mat_<double>(2, 2) << -1, 1.5, 65535.9, 300));
    const ImagePtr result = ConvertForOutput().process_image(image);
    EXPECT_EQ(arrays::shape(result->data), (std::vector<int>{2, 2}));
    EXPECT_EQ(values_of(result->data), (std::vector<double>{0, 1, 65535, 300}));
}

TEST(DisplayHistograms, BinsAndClearing) {
    // Grey: 0 … 127 share bin 0 (cleared), 128 and 255 bin 1, 256 bin 2; the last non-empty
    // bin (the one of 1000) is cleared, the empty bins above it stay empty.
    const auto grey =
        compute_histograms_for_display(Image(sixteen_bits(2, 4, {0, 127, 128, 255, 256, 256, 256, 1000})), 512);
    ASSERT_EQ(grey->get_histograms().size(), 1u);
    const std::vector<int>& h = grey->get_histograms()[0];
    ASSERT_EQ(grey->bin_count(), 512);
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 2);
    EXPECT_EQ(h[2], 3);
    // 1000 / 127.998 is 7.8, so bin 7 held the brightest pixel until it was cleared.
    EXPECT_EQ(h[7], 0);
    // Of the eight pixels, two are lost with bin 0 and one with bin 7; the other five remain.
    EXPECT_EQ(std::accumulate(h.begin(), h.end(), 0), 5);
    EXPECT_EQ(grey->global_maximum, 3);
}

// Saturated pixels all fall in bin 511, which is the last non-empty one and is cleared. The 100
// pixels at 1000 keep bin 7 and set the maximum, so a heavily saturated image still scales by its
// unsaturated part.
TEST(DisplayHistograms, HalfAtOneThousandHalfSaturated) {
    std::vector<std::uint16_t> values(200, 1000);
    std::fill(values.begin() + 100, values.end(), 65535);
    const auto container = compute_histograms_for_display(Image(sixteen_bits(10, 20, values)), 512);
    const std::vector<int>& h = container->get_histograms()[0];
    EXPECT_EQ(h[7], 100);
    EXPECT_EQ(h[511], 0);
    EXPECT_EQ(container->global_maximum, 100);
}

// Bin 0 is the first and the last non-empty bin at once. The maximum is 0 although 16 pixels were
// counted there, so it describes the histogram after clearing; code that divides by it has to
// expect 0.
TEST(DisplayHistograms, AllBlackGivesZeros) {
    const auto container = compute_histograms_for_display(Image(cv::Mat(4, 4, CV_16U, cv::Scalar(0))), 512);
    EXPECT_EQ(container->get_histograms()[0], std::vector<int>(512, 0));
    EXPECT_EQ(container->global_maximum, 0);
}

TEST(DisplayHistograms, ColourGivesRedGreenBlueInOrder) {
    // Red at 200 (bin 1), green at 600 (bin 4), blue at 1000 (bin 7), and a 0 pixel in each.
    const cv::Mat data = arrays::from_interleaved(
        (cv::Mat_<cv::Vec<std::uint16_t, 3>>(1, 4) << cv::Vec<std::uint16_t, 3>(200, 600, 1000),
         cv::Vec<std::uint16_t, 3>(200, 600, 1000), cv::Vec<std::uint16_t, 3>(0, 0, 0),
         cv::Vec<std::uint16_t, 3>(5000, 5000, 5000)));
    // The pixel at 5000 (bin 39) takes the clearing of the last non-empty bin in each channel.
    // Without it bins 1, 4 and 7 would be the last ones and lose the counts of 2 checked below.
    const auto container = compute_histograms_for_display(Image(data, ColourAxis::last), 512);
    ASSERT_EQ(container->get_histograms().size(), 3u);
    EXPECT_EQ(container->get_histograms()[0][1], 2);
    EXPECT_EQ(container->get_histograms()[1][4], 2);
    EXPECT_EQ(container->get_histograms()[2][7], 2);
    EXPECT_EQ(container->get_histograms()[2][39], 0);  // 5000: the last non-empty bin
    EXPECT_EQ(container->global_maximum, 2);
}

TEST(DisplayHistograms, ClippedPixelsCountedOncePerPixel) {
    // Colour: a pixel counts as clipped when any of its channels is at the end of the range,
    // once even when several are; 1 and 65534 are not clipped.
    const cv::Mat colour =
        arrays::from_interleaved((cv::Mat_<cv::Vec<std::uint16_t, 3>>(1, 6) << cv::Vec<std::uint16_t, 3>(0, 600, 1000),
                                  cv::Vec<std::uint16_t, 3>(0, 0, 0), cv::Vec<std::uint16_t, 3>(65535, 65535, 200),
                                  cv::Vec<std::uint16_t, 3>(0, 65535, 7), cv::Vec<std::uint16_t, 3>(1, 65534, 9),
                                  cv::Vec<std::uint16_t, 3>(300, 300, 300)));
    const auto container = compute_histograms_for_display(Image(colour, ColourAxis::last), 512);
    EXPECT_EQ(container->pixel_count, 6);
    // The first, second and fourth pixels contain a 0; the third and fourth contain a 65535. The
    // fourth, (0, 65535, 7), therefore counts on both sides, so the two numbers may add up to more
    // than the clipped pixels.
    EXPECT_EQ(container->black_clipped, 3);
    EXPECT_EQ(container->white_clipped, 2);
    // Grey: the values themselves.
    const auto grey = compute_histograms_for_display(Image(sixteen_bits(1, 5, {0, 0, 65535, 1, 65534})), 512);
    EXPECT_EQ(grey->pixel_count, 5);
    // Both zeros are counted here even though their bin is cleared in the histogram: the clipping
    // counts do not depend on the bins that remain.
    EXPECT_EQ(grey->black_clipped, 2);
    EXPECT_EQ(grey->white_clipped, 1);
}

TEST(HistogramComputer, PublishesANewContainer) {
    DynamicData live_data;
    live_data.set_histogram_container(std::make_shared<HistogramContainer>());
    // Holding the old container keeps it alive, so the new one cannot reuse its address and the
    // comparison of pointers below means a different object. A reader that took the earlier
    // container is thus not disturbed by a new image.
    const auto before = live_data.histogram_container();
    const ImagePtr image = output_image(sixteen_bits(1, 3, {300, 300, 9000}));
    EXPECT_EQ(HistogramComputer(live_data).process_image(image), image);
    const auto published = live_data.histogram_container();
    ASSERT_TRUE(published);
    EXPECT_NE(published, before);
    // 300 falls in bin 2; the pixel at 9000 is there to be the last non-empty bin, which is
    // cleared in place of this one.
    EXPECT_EQ(published->get_histograms()[0][2], 2);
}

// A level of the screen spans 257 levels of the image, as 65535 = 255 * 257. So 25700 gives
// exactly 100 and 12850 gives 50, while 256 still gives 0; a shift by eight bits would make it 1.
TEST(QImageGenerator, ScalesSixteenBitsOntoEightAndSharesNothing) {
    const cv::Mat data = arrays::from_interleaved(
        (cv::Mat_<cv::Vec<std::uint16_t, 3>>(1, 3) << cv::Vec<std::uint16_t, 3>(65535, 65535, 65535),
         cv::Vec<std::uint16_t, 3>(0, 0, 0), cv::Vec<std::uint16_t, 3>(65535, 25700, 256)));
    const ImagePtr image = output_image(data);
    DynamicData live_data;
    QImageGenerator generator(live_data);
    EXPECT_EQ(generator.process_image(image), image);
    const auto screen = live_data.post_processor_result_qimage();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->format(), QImage::Format_RGB32);
    EXPECT_EQ(screen->size(), QSize(3, 1));
    EXPECT_EQ(screen->pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(screen->pixel(1, 0), qRgb(0, 0, 0));
    EXPECT_EQ(screen->pixel(2, 0), qRgb(255, 100, 0));
    // Overwriting the samples afterwards shows that the picture holds its own pixels and does not
    // point into the image.
    image->data.setTo(0);
    EXPECT_EQ(screen->pixel(0, 0), qRgb(255, 255, 255));

    generator.process_image(output_image(sixteen_bits(1, 2, {65535, 12850})));
    EXPECT_EQ(live_data.post_processor_result_qimage()->pixel(1, 0), qRgb(50, 50, 50));
}

TEST(PostProcessStages, NamedParametersWithDefaultsAndRanges) {
    // The minimum and maximum are compared for range parameters alone; switches leave them at 0,
    // and their value of 1 stands for true as number() reports it.
    struct Expected {
        ParameterPtr parameter;
        const char* name;
        QString description;
        double value, minimum, maximum;
        bool is_switch;
    };
    DynamicData live_data;
    const PostProcessStages stages = make_post_process_stages(live_data);
    const AdjustableStages& s = stages.adjustable;
    // The filters' stacks make one picture first; the background extraction follows, on the
    // linear stack; the display pass does the other stages' work.
    ASSERT_EQ(stages.whole_chain().size(), 3u);
    EXPECT_EQ(stages.whole_chain()[0]->class_name(), QStringLiteral("FilterCombination"));
    EXPECT_EQ(stages.whole_chain()[1]->class_name(), QStringLiteral("BackgroundExtraction"));
    EXPECT_EQ(stages.whole_chain()[2]->class_name(), QStringLiteral("DisplayPass"));
    const std::vector<QString> classes{QStringLiteral("FilterCombination"), QStringLiteral("BackgroundExtraction"),
                                       QStringLiteral("AutoStretch"), QStringLiteral("Levels"),
                                       QStringLiteral("ColorBalance")};
    // The adjustable stages are the five a user can set, and they are more than the chain has:
    // stretch, levels and colour balance are separate objects here but run inside the single
    // DisplayPass of the whole chain.
    for (std::size_t k = 0; k < classes.size(); ++k) EXPECT_EQ(s.in_order()[k]->class_name(), classes[k]);

    // On with a quadratic sky by default, a choice of degrees rather than a range.
    const BackgroundExtraction::Parameters& background = s.background->parameters();
    EXPECT_EQ(background.active->name, QStringLiteral("active"));
    EXPECT_EQ(background.active->description, I18n::TOOLTIP_BACKGROUND_ACTIVE());
    EXPECT_EQ(background.active->value(), ParameterValue(true));
    EXPECT_EQ(background.degree->name, QStringLiteral("degree"));
    EXPECT_EQ(background.degree->description, I18n::TOOLTIP_BACKGROUND_DEGREE());
    EXPECT_EQ(background.degree->value(), ParameterValue(QStringLiteral("2")));
    EXPECT_EQ(background.degree->choices, QStringList({"1", "2", "3", "4"}));

    const AutoStretch::Parameters& stretch = s.autostretch->parameters();
    const Levels::Parameters& levels = s.levels->parameters();
    const ColorBalance::Parameters& rgb = s.color_balance->parameters();
    const std::vector<Expected> expected{
        {stretch.active, "active", I18n::TOOLTIP_STRETCH_ACTIVE(), 1, 0, 0, true},
        {stretch.strength, "strength", I18n::TOOLTIP_STRETCH_STRENGTH(), 0.18, 0, 1, false},
        {levels.active, "active", I18n::TOOLTIP_LEVELS_ACTIVE(), 1, 0, 0, true},
        {levels.black, "black", I18n::TOOLTIP_BLACK_LEVEL(), 0, 0, 65535, false},
        {levels.midtones, "mids", I18n::TOOLTIP_MIDTONES_LEVEL(), 1, 0, 2, false},
        {levels.white, "white", I18n::TOOLTIP_WHITE_LEVEL(), 65535, 0, 65535, false},
        {rgb.active, "active", I18n::TOOLTIP_RGB_ACTIVE(), 1, 0, 0, true},
        {rgb.red, "red", I18n::TOOLTIP_RED_LEVEL(), 1, 0, 2, false},
        {rgb.green, "green", I18n::TOOLTIP_GREEN_LEVEL(), 1, 0, 2, false},
        {rgb.blue, "blue", I18n::TOOLTIP_BLUE_LEVEL(), 1, 0, 2, false},
        {rgb.saturation, "saturation", I18n::TOOLTIP_SATURATION_LEVEL(), 1, 0, 2, false},
        {rgb.neutral_sky, "neutral_sky", I18n::TOOLTIP_NEUTRAL_SKY(), 1, 0, 0, true},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(e.parameter->name, QLatin1String(e.name));
        EXPECT_EQ(e.parameter->description, e.description);
        EXPECT_DOUBLE_EQ(e.parameter->number(), e.value) << e.name;
        EXPECT_EQ(std::holds_alternative<bool>(e.parameter->default_value), e.is_switch) << e.name;
        // A parameter that is not a range has to be a switch, so a number that lost its bounds
        // would fail in the else branch.
        if (const auto* range = dynamic_cast<const RangeParameter*>(e.parameter.get())) {
            EXPECT_DOUBLE_EQ(range->minimum, e.minimum) << e.name;
            EXPECT_DOUBLE_EQ(range->maximum, e.maximum) << e.name;
        } else {
            EXPECT_TRUE(e.is_switch) << e.name;
        }
    }
}

TEST(PostProcessChain, UndefinedCasesGiveFiniteValuesAllAlong) {
    // The whole chain, midtones on, with inputs or settings for which the arithmetic has no
    // answer of its own: every stage must hand on finite values.
    struct Case {
        const char* what;
        ImagePtr image;
        // A function and not a parameter, because every case builds its own stages and the
        // parameter exists only once they do. The lambdas below capture nothing, which lets them
        // convert to this plain function pointer.
        ParameterPtr (*parameter)(const AdjustableStages& stages);
        ParameterValue value;
    };
    using Stages = const AdjustableStages&;
    const auto strength = [](Stages s) -> ParameterPtr { return s.autostretch->parameters().strength; };
    const auto stretch_active = [](Stages s) -> ParameterPtr { return s.autostretch->parameters().active; };
    const auto black = [](Stages s) -> ParameterPtr { return s.levels->parameters().black; };
    const cv::Mat flat(4, 4, CV_32F, 100.f);
    cv::Mat ramp(4, 4, CV_32F);
    // The ramp runs from -50 to 100 in steps of 10. The constant planes of -50 and 100 used in the
    // cases therefore sit exactly at its lowest and highest value.
    for (int i = 0; i < 16; ++i) ramp.at<float>(i / 4, i % 4) = i * 10.f - 50;
    const std::vector<Case> cases{
        {"constant colour image", colour_image(flat, flat, flat), strength, 0.18},
        {"channel stuck at the minimum", colour_image(cv::Mat(4, 4, CV_32F, -50.f), ramp, ramp), strength, 0.18},
        {"channel stuck at its maximum", colour_image(ramp, ramp, flat), strength, 0.18},
        {"strength 0", colour_image(ramp, ramp, ramp), strength, 0.0},
        {"strength 1", grey_image(ramp), strength, 1.0},
        {"black above everything", grey_image(ramp), black, 65535.0},
        {"negative values, no stretch", grey_image(ramp), stretch_active, false},
        {"saturation on negative values", colour_image(ramp, flat, ramp), stretch_active, false},
    };
    for (const Case& c : cases) {
        DynamicData live_data;
        const PostProcessStages stages = make_post_process_stages(live_data);
        c.parameter(stages.adjustable)->set_value(c.value);
        stages.adjustable.background->parameters().active->set_value(true);
        // Midtones and saturation default to 1; other values are set so that their arithmetic
        // really takes part in each case.
        stages.adjustable.levels->parameters().midtones->set_value(0.5);
        stages.adjustable.color_balance->parameters().saturation->set_value(1.5);
        // The first run works on a clone because stages may change the image they are given, and
        // the second run needs the original values again.
        QueueItem current = c.image->clone();
        for (const ProcessorPtr& stage : stages.adjustable.in_order()) current = stage->process_image(current);
        ASSERT_TRUE(image_in(current)) << c.what;
        // This has to be checked on the adjustable stages, whose result is still floating point.
        // The whole chain ends in 16-bit integers, which cannot hold a NaN or an infinity and
        // would hide one.
        EXPECT_TRUE(all_finite(image_in(current)->data)) << c.what;
        current = c.image;
        for (const ProcessorPtr& stage : stages.whole_chain()) current = stage->process_image(current);
        ASSERT_TRUE(image_in(current)) << c.what;
        EXPECT_EQ(image_in(current)->data.depth(), CV_16U) << c.what;
    }
}
