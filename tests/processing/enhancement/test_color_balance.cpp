/*
 * Runs the ColorBalance stage on small colour images and compares the pixels with values worked
 * out by hand. The stage writes into the image it is given, so tests that need the earlier values
 * save them first, and a changed image is not used for a second run. Most tests switch the neutral
 * sky off to see the gains and the saturation alone; the last two switch it on. The threshold
 * above which raised saturation acts is also tested directly on histograms.
 */
#include "enhancement_fixtures.h"
#include "model/array_utils.h"
#include "processing/display/crunching.h"
#include "processing/enhancement/color_balance.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

std::vector<double> balanced(ColorBalance& stage, const ImagePtr& image) {
    const ImagePtr result = stage.process_image(image);
    // The same pointer must come back: the stage works in place. The values returned are ordered
    // by plane, first all of red, then green, then blue.
    EXPECT_EQ(result, image);
    return values_of(result->data);
}

// The balance set by hand alone: the neutral sky, which follows the image, off.
struct ManualColorBalance : ColorBalance {
    ManualColorBalance() { parameters().neutral_sky->set_value(false); }
};

ImagePtr two_pixels() { return colour_image(row_of({1000, 50000}), row_of({2000, 30000}), row_of({3000, 10000})); }

}  // namespace

TEST(ColorBalance, DefaultsAndNearDefaultsChangeNothingNotEvenTheClip) {
    ManualColorBalance stage;
    // -5 and 70000 lie outside 0 … 65535, so even a clip without any gain would show up.
    const ImagePtr image = colour_image(row_of({-5, 70000}), row_of({1, 2}), row_of({3, 4}));
    EXPECT_EQ(balanced(stage, image), (std::vector<double>{-5, 70000, 1, 2, 3, 4}));
    stage.parameters().saturation->set_value(1.005);
    // 127 / 255 * 2 is 0.996, close enough to 1 to count as no gain, just like the saturation of
    // 1.005.
    stage.parameters().red->set_value(127.0 / 255 * 2);
    EXPECT_EQ(balanced(stage, image), (std::vector<double>{-5, 70000, 1, 2, 3, 4}));
}

TEST(ColorBalance, GainsTouchOnlyTheirPlaneAndClip) {
    ManualColorBalance red;
    red.parameters().red->set_value(1.5);
    // 1000 * 1.5 = 1500, while 50000 * 1.5 = 75000 is clipped to 65535.
    EXPECT_EQ(balanced(red, two_pixels()), (std::vector<double>{1500, 65535, 2000, 30000, 3000, 10000}));
    ManualColorBalance blue;
    blue.parameters().blue->set_value(0.0);  // taken as 0.1
    EXPECT_EQ(balanced(blue, two_pixels()), (std::vector<double>{1000, 50000, 2000, 30000, 300, 1000}));
    // A gain clips every plane, including the untouched ones.
    ManualColorBalance green;
    green.parameters().green->set_value(0.5);
    EXPECT_EQ(balanced(green, colour_image(row_of({-5}), row_of({100}), row_of({70000}))),
              (std::vector<double>{0, 50, 65535}));
}

TEST(ColorBalance, SaturationZeroGivesGrey) {
    ManualColorBalance stage;
    stage.parameters().saturation->set_value(0.0);
    // Saturation scales each plane's distance from the pixel's luminance. At 0 no distance
    // remains, so the pixels become 2000 and 30000 in all planes, here also the means of their
    // three values.
    EXPECT_EQ(balanced(stage, two_pixels()), (std::vector<double>{2000, 30000, 2000, 30000, 2000, 30000}));
}

TEST(ColorBalance, RaisedSaturationActsOnlyAboveTheBackground) {
    // 99 background pixels at luminance 1000 (bin 7), one star at 20000: the descent from the
    // peak ends at bin 9, so the threshold is 9 * 65535 / 512.
    cv::Mat red(10, 10, CV_32F, 1100.f), green(10, 10, CV_32F, 1000.f), blue(10, 10, CV_32F, 900.f);
    red.at<float>(5, 5) = 30000;
    green.at<float>(5, 5) = 20000;
    blue.at<float>(5, 5) = 10000;
    ManualColorBalance stage;
    stage.parameters().saturation->set_value(1.5);
    const ImagePtr result = stage.process_image(colour_image(red, green, blue));
    // Red is 10000 above the luminance: 20000 + 1.5 * 10000 = 35000, and blue goes down to 5000 in
    // the same way. The background, at 1000 below the threshold of about 1152, keeps 1100 and 900
    // instead of spreading to 1150 and 850.
    EXPECT_FLOAT_EQ(arrays::plane(result->data, 0).at<float>(5, 5), 35000.f);
    EXPECT_FLOAT_EQ(arrays::plane(result->data, 1).at<float>(5, 5), 20000.f);
    EXPECT_FLOAT_EQ(arrays::plane(result->data, 2).at<float>(5, 5), 5000.f);
    EXPECT_FLOAT_EQ(arrays::plane(result->data, 0).at<float>(0, 0), 1100.f);
    EXPECT_FLOAT_EQ(arrays::plane(result->data, 2).at<float>(9, 9), 900.f);
}

TEST(ColorBalance, SaturationThresholdFollowsTheDescentFromThePeak) {
    struct Case {
        const char* what;
        std::vector<int> counts;  // the first bins; the rest of the 512 are empty
        double threshold;
    };
    const EqualBins bins(512, 0, 65535);
    std::vector<int> falling(512);
    // Counts run from 1000 down to 489 without a repeat, so nothing ends the descent before the
    // last bin.
    for (int b = 0; b < 512; ++b) falling[b] = 1000 - b;
    // The walk starts at the first highest count and goes on while each count is below the one
    // before; the lower edge of the bin where it stops is the threshold. In {5, 50, 10, 4, 7, 1}
    // it starts at bin 1 and stops at bin 4, where 7 exceeds 4.
    const std::vector<Case> cases{
        {"descent ends on the first empty bin after an empty one", {5, 50, 10, 0, 0, 3}, bins.edge(4)},
        {"a rise ends the descent", {5, 50, 10, 4, 7, 1}, bins.edge(4)},
        {"an equal count ends the descent", {50, 10, 10}, bins.edge(2)},
        {"the first of equal peaks counts", {50, 10, 50, 1}, bins.edge(2)},
        {"falling to the last bin gives 65535", falling, 65535},
    };
    for (const Case& c : cases) {
        std::vector<int> histogram = c.counts;
        histogram.resize(512, 0);
        EXPECT_DOUBLE_EQ(ColorBalance::_saturation_threshold(histogram), c.threshold) << c.what;
    }
    std::vector<int> peak_last(512, 0);
    peak_last[511] = 9;
    EXPECT_DOUBLE_EQ(ColorBalance::_saturation_threshold(peak_last), 65535) << "peak in the last bin";
}

TEST(ColorBalance, SaturationAfterASteadyFallBoostsOnlyFullLuminance) {
    // Luminance 0 … 510 * 128 with fewer pixels at each step, plus one pixel of luminance 65535.
    std::vector<float> red, green, blue;
    // A bin is just under 128 wide, so each step fills the next bin. The counts fall from 520 to
    // 10, still more than the single pixel in the last bin, which keeps the descent going to the
    // end and puts the threshold at 65535.
    for (int b = 0; b < 511; ++b)
        for (int n = 0; n < 520 - b; ++n) {
            red.push_back(b * 128.f + 10);
            green.push_back(b * 128.f);
            blue.push_back(b * 128.f - 10 < 0 ? 0 : b * 128.f - 10);
        }
    red.push_back(70000);
    green.push_back(65535);
    blue.push_back(61070);
    const auto plane_of = [](const std::vector<float>& v) { return cv::Mat(v, true).reshape(1, 1); };
    ManualColorBalance stage;
    stage.parameters().saturation->set_value(1.5);
    const ImagePtr image = colour_image(plane_of(red), plane_of(green), plane_of(blue));
    // Taken before the stage runs, because it overwrites the image.
    std::vector<double> expected = values_of(image->data);
    const std::size_t n = red.size();
    // Index n - 1 is the last red value and 3 * n - 1 the last blue one. The pixel's luminance
    // equals the threshold and is still boosted; its green equals the luminance and stays.
    expected[n - 1] = 65535;        // 65535 + 4465 * 1.5, clipped
    expected[3 * n - 1] = 58837.5;  // 65535 - 4465 * 1.5
    EXPECT_EQ(balanced(stage, image), expected);
}

TEST(ColorBalance, GreyImagesPassUntouched) {
    ManualColorBalance stage;
    stage.parameters().red->set_value(1.5);
    // 70000 would be clipped if the red gain were applied to a grey image at all.
    const ImagePtr image = grey_image(1, 2, {100, 70000});
    EXPECT_EQ(values_of(stage.process_image(image)->data), (std::vector<double>{100, 70000}));
}

TEST(ColorBalance, InactiveChangesNothing) {
    ManualColorBalance stage;
    stage.parameters().active->set_value(false);
    stage.parameters().saturation->set_value(0.0);
    EXPECT_EQ(balanced(stage, two_pixels()), (std::vector<double>{1000, 50000, 2000, 30000, 3000, 10000}));
}

// A sky of 200 x 200 pixels cast orange, with a white star and a blue-ish object brighter than it.
ImagePtr orange_sky(float red_sky) {
    cv::Mat red(200, 200, CV_32F), green(200, 200, CV_32F), blue(200, 200, CV_32F);
    cv::randn(red, red_sky, 300);
    cv::randn(green, 9000, 300);
    cv::randn(blue, 6000, 300);
    // The object covers 3600 of the 40000 pixels, so the sky remains by far the largest group.
    red(cv::Rect(20, 20, 60, 60)) += 8000;
    green(cv::Rect(20, 20, 60, 60)) += 14000;
    blue(cv::Rect(20, 20, 60, 60)) += 20000;
    red.at<float>(150, 150) = green.at<float>(150, 150) = blue.at<float>(150, 150) = 50000;
    return colour_image(red, green, blue);
}

double sky_of(const ImagePtr& image, int plane) {
    // The rectangle covers columns 100 to 189 and rows 100 to 139, clear of the object and of the
    // star in row 150. Averaging 3600 pixels brings the noise of 300 down to about 5, well inside
    // the tolerances of 90 and more.
    return cv::mean(arrays::plane(image->data, plane)(cv::Rect(100, 100, 90, 40)))[0];
}

TEST(ColorBalance, NeutralSkyMakesTheBackgroundGreyUnderTheUsersLevels) {
    ColorBalance stage;
    stage.parameters().neutral_sky->set_value(true);
    const ImagePtr result = stage.process_image(orange_sky(12000));
    // The skies meet at their mean, 9000, which takes gains of about 0.75, 1 and 1.5.
    const double grey = (12000 + 9000 + 6000) / 3.0;
    for (int p = 0; p < 3; ++p) EXPECT_NEAR(sky_of(result, p), grey, 0.01 * grey) << "plane " << p;
    // The object keeps its own colour against the sky: bluer than it, by the same gains.
    EXPECT_GT(arrays::plane(result->data, 2).at<float>(50, 50), arrays::plane(result->data, 0).at<float>(50, 50));

    stage.parameters().red->set_value(1.5);
    // A new image is needed, as the first one has already been balanced in place.
    const ImagePtr tinted = stage.process_image(orange_sky(12000));
    EXPECT_NEAR(sky_of(tinted, 0), 1.5 * grey, 0.015 * grey) << "the user's red on top of the neutral sky";
    EXPECT_NEAR(sky_of(tinted, 1), grey, 0.01 * grey);
}

TEST(ColorBalance, NeutralSkyLeavesABlackSkyAlone) {
    ColorBalance stage;
    stage.parameters().neutral_sky->set_value(true);
    // A channel whose sky was clipped to black cannot be made grey by a gain.
    const ImagePtr image =
        colour_image(cv::Mat(50, 50, CV_32F, 8000.f), cv::Mat(50, 50, CV_32F, 4000.f), cv::Mat(50, 50, CV_32F, 0.f));
    const std::vector<double> before = values_of(image->data);
    // With one sky at 0 the other two planes stay as they are as well; no partial balance is made.
    EXPECT_EQ(balanced(stage, image), before);
}
