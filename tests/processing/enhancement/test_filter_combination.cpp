// The colour picture of stacks per filter, through the whole enhancement chain: an object seen
// in one filter must come out in the colour its palette gives that filter, whatever the
// filters' own brightness.

#include "model/filter_stacks.h"
#include "model/live_data.h"
#include "processing/enhancement/post_process.h"
#include "temp_home.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <map>

using namespace nightloom;

namespace {

const cv::Size SIZE(200, 150);
const cv::Point OBJECT(120, 70);
constexpr int OBJECT_RADIUS = 18;

// A filter's stack: sky, noise and stars, scaled by what the filter lets through, with the
// object's light when the filter sees it.
FilterStack stack_of(const QString& filter, double transmission, double object_level) {
    cv::Mat pixels(SIZE, CV_32F);
    cv::RNG rng(static_cast<std::uint64_t>(qHash(filter)) + 3);
    rng.fill(pixels, cv::RNG::NORMAL, 100.0, 2.0);
    cv::Mat light = cv::Mat::zeros(SIZE, CV_32F);
    for (int i = 0; i < 14; ++i)
        light.at<float>(10 + (i * 37) % 130, 10 + (i * 53) % 180) = static_cast<float>(4000 + 900 * (i % 5));
    cv::GaussianBlur(light, light, cv::Size(0, 0), 1.5);
    cv::circle(light, OBJECT, OBJECT_RADIUS, cv::Scalar(object_level), cv::FILLED);
    pixels += light;
    pixels *= transmission;
    FilterStack stack{filter, pixels, cv::Mat(SIZE, CV_16U, cv::Scalar(3)), {}};
    stack.record.frame_count = 3;
    return stack;
}

// Per channel, how far the object stands above the sky in the enhanced picture.
std::array<double, 3> object_light(const FilterStacks& stacks, const QString& palette) {
    DynamicData live_data;
    const AdjustableStages stages = make_post_process_stages(live_data).adjustable;
    stages.filters->parameters().palette->set_value(palette);
    auto stack = std::make_shared<Image>(stacks.front().pixels);
    stack->filter_stacks = std::make_shared<const FilterStacks>(stacks);
    ImagePtr image = stack;
    for (const ProcessorPtr& stage : stages.in_order()) image = stage->process_image(image);
    EXPECT_EQ(image->colour_axis, ColourAxis::first);
    cv::Mat object_mask = cv::Mat::zeros(SIZE, CV_8U);
    cv::circle(object_mask, OBJECT, OBJECT_RADIUS - 3, cv::Scalar(255), cv::FILLED);
    cv::Mat sky_mask = cv::Mat::zeros(SIZE, CV_8U);
    cv::rectangle(sky_mask, cv::Rect(5, 100, 60, 45), cv::Scalar(255), cv::FILLED);
    std::array<double, 3> light{};
    for (int k = 0; k < 3; ++k) {
        const cv::Mat plane(SIZE, CV_32F, image->data.ptr(k));
        light[static_cast<std::size_t>(k)] = cv::mean(plane, object_mask)[0] - cv::mean(plane, sky_mask)[0];
    }
    return light;
}

TEST(FilterCombination, AnObjectTakesTheColourItsPaletteGivesItsFilter) {
    const TempHome home;
    const struct {
        const char* name;
        FilterStacks stacks;
        const char* palette;
        std::array<bool, 3> lit;  // red, green, blue
        double unlit_below = 0.1;  // the unlit channels' most, of the brightest
    } cases[] = {
        {"red object in R+G+B",
         {stack_of("R", 1, 600), stack_of("G", 0.9, 0), stack_of("B", 0.8, 0)},
         "RGB",
         {true, false, false}},
        {"red object in L+RGB",
         {stack_of("L", 2, 600), stack_of("R", 1, 600), stack_of("G", 0.9, 0), stack_of("B", 0.8, 0)},
         "auto",
         {true, false, false}},
        {"yellow object in L+RGB",
         {stack_of("L", 2, 600), stack_of("R", 1, 600), stack_of("G", 0.9, 600), stack_of("B", 0.8, 0)},
         "LRGB",
         {true, true, false}},
        // No colour filter sees it: the luminance's light without a colour of its own.
        {"object in L alone is grey",
         {stack_of("L", 2, 600), stack_of("R", 1, 0), stack_of("G", 0.9, 0), stack_of("B", 0.8, 0)},
         "LRGB",
         {true, true, true}},
        {"Ha object in HOO", {stack_of("Ha", 0.2, 600), stack_of("OIII", 0.1, 0)}, "HOO", {true, false, false}},
        {"Ha object in SHO",
         {stack_of("SII", 0.1, 0), stack_of("Ha", 0.2, 600), stack_of("OIII", 0.1, 0)},
         "SHO",
         {false, true, false}},
        {"Ha object, palette picked",
         {stack_of("Ha", 0.2, 600), stack_of("OIII", 0.1, 0)},
         "auto",
         {true, false, false}},
        // A filter that passes a tenth of the light of another still shows its object.
        {"faint OIII object in HOO", {stack_of("Ha", 1, 0), stack_of("OIII", 0.05, 600)}, "HOO", {false, true, true}},
        {"one unknown filter is grey", {stack_of("Clear-X", 1, 600)}, "auto", {true, true, true}},
    };
    for (const auto& c : cases) {
        const std::array<double, 3> light = object_light(c.stacks, QString::fromLatin1(c.palette));
        double brightest = 0;
        for (const double value : light) brightest = std::max(brightest, value);
        ASSERT_GT(brightest, 1000) << c.name;
        for (std::size_t k = 0; k < 3; ++k) {
            if (c.lit[k])
                EXPECT_GT(light[k], 0.7 * brightest) << c.name << " channel " << k;
            else
                EXPECT_LT(light[k], c.unlit_below * brightest) << c.name << " channel " << k;
        }
    }
}

// Pixels no frame covered and pixels without a value lie at the sky level, wherever they fall
// in a row: in the vector lanes and in the few at its end.
TEST(FilterCombination, UncoveredAndUnknownPixelsLieAtTheSky) {
    const cv::Size size(23, 9);  // not a whole number of vectors
    cv::Mat pixels(size, CV_32F);
    cv::RNG(7).fill(pixels, cv::RNG::UNIFORM, 90.0, 110.0);
    pixels.at<float>(2, 21) = 5000;  // some light, for a bright level
    cv::Mat counts(size, CV_16U, cv::Scalar(4));
    const std::vector<cv::Point> holes{{1, 3}, {22, 3}, {5, 6}, {21, 8}};
    for (std::size_t i = 0; i < holes.size(); ++i) {
        if (i % 2 == 0)
            counts.at<std::uint16_t>(holes[i]) = 0;
        else
            pixels.at<float>(holes[i]) = std::numeric_limits<float>::quiet_NaN();
    }
    const FilterStacks stacks{{"L", pixels, counts, {}}, {"R", pixels, counts, {}}, {"G", pixels, counts, {}}};
    for (const char* palette : {"RGB", "LRGB"}) {
        const cv::Mat picture = combine_filter_stacks(stacks, palette_channels(palette, {"L", "R", "G"}));
        for (int k = 0; k < 3; ++k) {
            const cv::Mat plane(size, CV_32F, const_cast<uchar*>(picture.ptr(k)));
            EXPECT_TRUE(cv::checkRange(plane)) << palette;
            for (const cv::Point& hole : holes)
                EXPECT_FLOAT_EQ(plane.at<float>(hole), COMBINED_SKY_LEVEL)
                    << palette << " plane " << k << " at " << hole;
        }
    }
}

// A patch of sky darker than the median, by other amounts in each filter, has no colour to keep:
// in L+RGB it stays grey.
TEST(FilterCombination, SkyDarkerThanTheMedianStaysGreyInLRGB) {
    const cv::Rect patch(4, 4, 12, 8);
    const auto stack = [&](const char* filter, double dip) {
        cv::Mat pixels(cv::Size(40, 30), CV_32F, cv::Scalar(100));
        pixels(patch).setTo(100 - dip);
        pixels.at<float>(25, 30) = 3000;  // a star, for a bright level
        return FilterStack{filter, pixels, {}, {}};
    };
    const FilterStacks stacks{stack("L", 20), stack("R", 30), stack("G", 5), stack("B", 15)};
    const cv::Mat picture = combine_filter_stacks(stacks, palette_channels("LRGB", {"L", "R", "G", "B"}));
    const cv::Point inside(9, 7);
    const float red = picture.ptr<float>(0, inside.y)[inside.x];
    EXPECT_LT(red, COMBINED_SKY_LEVEL);
    for (int k = 1; k < 3; ++k) EXPECT_FLOAT_EQ(picture.ptr<float>(k, inside.y)[inside.x], red) << "plane " << k;
}

TEST(FilterCombination, PalettesPickTheirFiltersAndAutoFollowsThosePresent) {
    const struct {
        QStringList filters;
        const char* palette;
        std::array<const char*, 3> colour;
        const char* luminance;  // empty: none
    } cases[] = {
        {{"L", "R", "G", "B"}, "auto", {"R", "G", "B"}, "L"},
        {{"R", "G", "B"}, "auto", {"R", "G", "B"}, ""},
        {{"L", "R", "G", "B", "Ha"}, "RGB", {"R", "G", "B"}, ""},
        {{"SII", "Ha", "OIII"}, "auto", {"SII", "Ha", "OIII"}, ""},
        {{"Ha", "OIII"}, "auto", {"Ha", "OIII", "OIII"}, ""},
        {{"Ha", "OIII", "SII"}, "HOO", {"Ha", "OIII", "OIII"}, ""},
        {{"OIII", "Ha"}, "auto", {"Ha", "OIII", "OIII"}, ""},
        {{"Clear-X", "Ha"}, "auto", {"Ha", "Ha", "Ha"}, ""},
        {{"R", "G"}, "LRGB", {"R", "G", "B"}, ""},  // the missing ones stay dark
    };
    for (const auto& c : cases) {
        const PaletteChannels channels = palette_channels(QString::fromLatin1(c.palette), c.filters);
        const std::string name = (c.filters.join(',') + " " + c.palette).toStdString();
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(channels.colour[k], QString::fromLatin1(c.colour[k])) << name;
        EXPECT_EQ(channels.luminance.value_or(QString()), QString::fromLatin1(c.luminance)) << name;
    }
}

TEST(FilterNames, CaptureProgramsSpellingsBecomeOne) {
    const std::map<QString, QString> names{
        {"L", "L"},
        {"Lum", "L"},
        {"luminance", "L"},
        {"Red", "R"},
        {"g", "G"},
        {"Blue", "B"},
        {"H-alpha", "Ha"},
        {"Halpha", "Ha"},
        {"HA", "Ha"},
        {"h_alpha", "Ha"},
        {"OIII", "OIII"},
        {"O3", "OIII"},
        {"o-iii", "OIII"},
        {"S2", "SII"},
        {"SII", "SII"},
        {" Ha ", "Ha"},
        {"UV/IR cut", "UV/IR cut"},
        {"  Clear ", "Clear"},
        {"   ", ""},
    };
    for (const auto& [written, normalised] : names)
        EXPECT_EQ(normalised_filter_name(written), normalised) << '"' << written.toStdString() << '"';
}

}  // namespace
