// A first night under a town sky, through the post-process chain as the program builds it with
// a new user's settings: the brown gradient of sodium and LED light must come out as a flat,
// neutral sky, not as a brown ramp whose dark end is clipped to black.

#include "enhancement_fixtures.h"

#include "model/array_utils.h"
#include "model/labels.h"
#include "model/live_data.h"
#include "processing/enhancement/post_process.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>

using namespace nightloom;
using namespace nightloom::testing;

namespace {

constexpr int ROWS = 600;
constexpr int COLS = 900;
constexpr int TILES = 4;
// Below this, a pixel is black in the 8-bit picture that the screen and the JPEG show.
constexpr float BLACK = 65535.f / 255 / 2;

// A linear stack: sky brighter and browner towards the horizon (the bottom rows), stars, noise.
ImagePtr town_sky_stack() {
    const double zenith[3] = {900, 700, 450};
    const double horizon_gain[3] = {0.9, 0.7, 0.35};  // the glow is mostly red and green
    std::mt19937 random(11);
    std::uniform_real_distribution<double> row(8, ROWS - 8), col(8, COLS - 8), flux(2000, 40000);
    std::vector<std::array<double, 3>> stars;
    for (int s = 0; s < 80; ++s) stars.push_back({row(random), col(random), flux(random)});
    std::vector<cv::Mat> planes;
    for (int p = 0; p < 3; ++p) {
        cv::Mat plane(ROWS, COLS, CV_32F);
        cv::randn(plane, 0, 12);
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c) {
                const double v = r / double(ROWS - 1), u = 2.0 * c / (COLS - 1) - 1;
                plane.at<float>(r, c) += static_cast<float>(zenith[p] * (1 + horizon_gain[p] * v * v + 0.1 * u));
            }
        for (const auto& [sr, sc, f] : stars)
            for (int r = int(sr) - 6; r <= int(sr) + 6; ++r)
                for (int c = int(sc) - 6; c <= int(sc) + 6; ++c) {
                    const double d2 = (r - sr) * (r - sr) + (c - sc) * (c - sc);
                    plane.at<float>(r, c) += static_cast<float>(f / (2 * M_PI * 2.5) * std::exp(-d2 / 5.0));
                }
        planes.push_back(plane);
    }
    return colour_image(planes[0], planes[1], planes[2]);
}

struct SkyLook {
    double clipped_black = 0;      // share of pixels with a channel at 0
    double worst_cast = 0;         // largest channel difference of a tile's sky, as a share of its level
    double brightness_spread = 0;  // largest difference between the tiles' sky levels, as a share
};

SkyLook look_at(const Image& picture) {
    const std::vector<cv::Mat> planes{arrays::plane(picture.data, 0), arrays::plane(picture.data, 1),
                                      arrays::plane(picture.data, 2)};
    SkyLook look;
    cv::Mat any_black = (planes[0] < BLACK) | (planes[1] < BLACK) | (planes[2] < BLACK);
    look.clipped_black = cv::countNonZero(any_black) / double(ROWS * COLS);
    std::vector<double> levels;
    for (int ty = 0; ty < TILES; ++ty)
        for (int tx = 0; tx < TILES; ++tx) {
            const cv::Rect tile(tx * COLS / TILES, ty * ROWS / TILES, COLS / TILES, ROWS / TILES);
            double sky[3];
            for (int p = 0; p < 3; ++p) {
                std::vector<float> values(planes[p](tile).clone().reshape(1, 1));
                std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
                sky[p] = values[values.size() / 2];
            }
            const double level = (sky[0] + sky[1] + sky[2]) / 3;
            levels.push_back(level);
            look.worst_cast =
                std::max(look.worst_cast, (*std::max_element(sky, sky + 3) - *std::min_element(sky, sky + 3)) / level);
        }
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    look.brightness_spread = (*high - *low) / *high;
    return look;
}

ImagePtr through_chain(const std::vector<ProcessorPtr>& stages, ImagePtr image) {
    for (const ProcessorPtr& stage : stages) image = stage->process_image(image);
    return image;
}

TEST(TownSky, NewUsersChainGivesAFlatNeutralSkyWithFewPixelsClippedBlack) {
    const TempHome home;
    DynamicData live_data;
    const ImagePtr stack = town_sky_stack();

    const AdjustableStages stages = make_post_process_stages(live_data).adjustable;
    const SkyLook fresh = look_at(*through_chain(stages.in_order(), stack));
    // The autostretch puts its black point two average deviations below the sky, where the
    // noise of a flat sky leaves some 6 % of the pixels; a gradient left in would darken a
    // whole side of the frame below it.
    EXPECT_LT(fresh.clipped_black, 0.07);
    EXPECT_LT(fresh.worst_cast, 0.05);
    EXPECT_LT(fresh.brightness_spread, 0.05);

    // The same stack without the sky's gradient removed shows what the fixture is about.
    stages.background->parameters().active->set_value(false);
    const SkyLook untreated = look_at(*through_chain(stages.in_order(), stack));
    EXPECT_GT(untreated.worst_cast, 0.2);
    EXPECT_GT(untreated.brightness_spread, 0.5);
}

}  // namespace
