/*
 * Checks the levels stage on tiny float images, first through a table of slider settings and then
 * with the stage inactive and with a colour image. A table row sets the three sliders on a fresh
 * stage, runs one row of pixels through it and compares the result within 0.02. The expected
 * numbers follow one path: clip at black and white, bend by the midtones, stretch what is left to
 * 0..65535.
 */
#include "enhancement_fixtures.h"
#include "processing/enhancement/levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

struct LevelsCase {
    const char* what;
    double black, mids, white;
    std::vector<float> input;
    std::vector<double> expected;
};

std::vector<double> levelled(double black, double mids, double white, const std::vector<float>& input) {
    Levels stage;
    stage.parameters().black->set_value(black);
    stage.parameters().midtones->set_value(mids);
    stage.parameters().white->set_value(white);
    // The stage hands back the image it was given, so the pixels are copied here; a matrix sharing
    // the vector's memory would expose the const table row to changes.
    const ImagePtr image = grey_image(cv::Mat(input, true).reshape(1, 1));
    const ImagePtr result = stage.process_image(image);
    EXPECT_EQ(result, image);
    EXPECT_EQ(result->data.type(), CV_32F);
    return values_of(result->data);
}

}  // namespace

TEST(Levels, Table) {
    // The midtones act as the exponent 1/mids on value/65535: with mids 2, 0.25 becomes 0.5; with
    // 0.1, 0.5 becomes 0.5^10, about 64 of 65535.
    const std::vector<LevelsCase> cases{
        {"defaults leave values and range alone", 0, 1, 65535, {100, 20000, 50000}, {100, 20000, 50000}},
        {"near-default slider values count as default", 0.004, 0.996, 65534.995, {100, 50000}, {100, 50000}},
        {"mids 2 on a quarter gives a half", 0, 2, 65535, {0, 16383.75, 65535}, {0, 32767.5, 65535}},
        {"mids 0 is taken as 0.1", 0, 0, 65535, {0, 32767.5, 65535}, {0, 65535 * std::pow(0.5, 10), 65535}},
        {"black clips, then the range is rescaled",
         1000,
         1,
         65535,
         {0, 500, 1000, 25500, 50000},
         {0, 0, 0, 32767.5, 65535}},
        {"white clips, then the range is rescaled", 0, 1, 40000, {0, 20000, 40000, 60000}, {0, 32767.5, 65535, 65535}},
        {"white above the data rescales on the data's maximum", 0, 1, 65000, {0, 10000, 20000}, {0, 32767.5, 65535}},
        {"mids is mirrored through 0 for negative values",
         0,
         2,
         65535,
         {-65535, -16383.75, 0, 65535},
         {0, 16383.75, 32767.5, 65535}},
        {"black above every value leaves nothing: black", 60000, 1, 65535, {0, 25000, 50000}, {0, 0, 0}},
        {"white at 0 leaves nothing: black", 0, 1, 0, {10, 25000, 50000}, {0, 0, 0}},
        {"constant input with mids: black", 0, 1.5, 65535, {300, 300}, {0, 0}},
    };
    for (const LevelsCase& c : cases) {
        const std::vector<double> result = levelled(c.black, c.mids, c.white, c.input);
        ASSERT_EQ(result.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < result.size(); ++i) {
            EXPECT_TRUE(std::isfinite(result[i])) << c.what;
            EXPECT_NEAR(result[i], c.expected[i], 0.02) << c.what << " [" << i << "]";
        }
    }
}

TEST(Levels, InactiveChangesNothing) {
    Levels stage;
    stage.parameters().active->set_value(false);
    stage.parameters().black->set_value(1000.0);
    const ImagePtr image = grey_image(1, 3, {0, 500, 5000});
    EXPECT_EQ(values_of(stage.process_image(image)->data), (std::vector<double>{0, 500, 5000}));
}

TEST(Levels, ColourImagesAreRescaledWithAllChannelsTogether) {
    Levels stage;
    stage.parameters().white->set_value(40000.0);
    // One range serves the three planes: after clipping at 40000 it is 0..40000, so 10000 becomes
    // 16383.75 and 5000 becomes 8191.875. Stretched plane by plane, both would become 0.
    const ImagePtr image = colour_image(row_of({0, 20000}), row_of({10000, 40000}), row_of({5000, 60000}));
    EXPECT_EQ(values_of(stage.process_image(image)->data),
              (std::vector<double>{0, 32767.5, 16383.75, 65535, 8191.875, 65535}));
}
