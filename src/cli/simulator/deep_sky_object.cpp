#include "cli/simulator/deep_sky_object.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace nightloom::simulator {

namespace {

const cv::Vec3f HYDROGEN_ALPHA{1.0f, 0.07f, 0.12f};  // with a little hydrogen beta in the blue
const cv::Vec3f OXYGEN{0.05f, 0.85f, 0.95f};
const cv::Vec3f GALAXY_CORE{1.0f, 0.82f, 0.58f};
const cv::Vec3f GALAXY_ARMS{0.62f, 0.78f, 1.0f};
const cv::Vec3f TOWN_COLOUR{1.0f, 0.7f, 0.4f};  // sodium and warm LED lamps

// Fractal noise on 0 … 1: octaves of smooth random grids, each twice as fine and `persistence`
// times as strong as the one before.
cv::Mat fractal_noise(cv::Size size, cv::RNG& rng, double coarsest_cells, int octaves, double persistence) {
    cv::Mat sum(size, CV_32F, cv::Scalar(0));
    double amplitude = 1;
    double cells = coarsest_cells;
    for (int octave = 0; octave < octaves; ++octave, amplitude *= persistence, cells *= 2) {
        const int across = static_cast<int>(std::ceil(cells)) + 3;
        const int down = static_cast<int>(std::ceil(cells * size.height / size.width)) + 3;
        cv::Mat grid(down, across, CV_32F);
        rng.fill(grid, cv::RNG::UNIFORM, -1.0, 1.0);
        cv::Mat smooth;
        cv::resize(grid, smooth, size, 0, 0, cv::INTER_CUBIC);
        sum += smooth * amplitude;
    }
    cv::normalize(sum, sum, 0, 1, cv::NORM_MINMAX);
    return sum;
}

// Adds value * colour to the RGB image.
void add_coloured(cv::Mat& rgb, const cv::Mat& value, const cv::Vec3f& colour) {
    cv::Mat channels[3];
    cv::split(rgb, channels);
    for (int k = 0; k < 3; ++k) channels[k] += value * colour[k];
    cv::merge(channels, 3, rgb);
}

// An elongated soft blob: 1 at centre, turned by angle (radians), with sides a and b (sigmas).
cv::Mat soft_blob(cv::Size size, cv::Point2d centre, double a, double b, double angle) {
    cv::Mat blob(size, CV_32F);
    const double c = std::cos(angle), s = std::sin(angle);
    for (int row = 0; row < size.height; ++row) {
        float* out = blob.ptr<float>(row);
        for (int column = 0; column < size.width; ++column) {
            const double dx = column - centre.x, dy = row - centre.y;
            const double u = (c * dx + s * dy) / a, v = (-s * dx + c * dy) / b;
            out[column] = static_cast<float>(std::exp(-0.5 * (u * u + v * v)));
        }
    }
    return blob;
}

// Hydrogen filaments over an irregular envelope, an oxygen heart, and dust lanes across both.
cv::Mat emission_nebula(cv::Size size, cv::Point2d centre, double scale, cv::RNG& rng) {
    const cv::Mat body = fractal_noise(size, rng, 5, 6, 0.55);
    const cv::Mat threads = fractal_noise(size, rng, 7, 6, 0.6);
    const cv::Mat oxygen_texture = fractal_noise(size, rng, 9, 5, 0.5);
    const cv::Mat dust = fractal_noise(size, rng, 4, 6, 0.6);

    cv::Mat envelope = soft_blob(size, centre, 1.25 * scale, 0.8 * scale, 0.5);
    envelope = envelope.mul(0.3 + 0.7 * body);
    // Ridged noise: bright thin threads where the noise crosses its middle.
    cv::Mat ridges = 1 - cv::abs(2 * threads - 1);
    cv::pow(ridges, 4, ridges);
    cv::Mat body_squared = body.mul(body);
    const cv::Mat hydrogen = envelope.mul(0.45 * body_squared + 0.75 * ridges);

    const cv::Mat heart =
        soft_blob(size, centre + cv::Point2d(0.15 * scale, -0.1 * scale), 0.45 * scale, 0.35 * scale, 0.2);
    const cv::Mat oxygen = heart.mul(0.3 + 0.7 * oxygen_texture) * 0.55;

    // Winding lanes where the dust noise sits near a level, thickest across the nebula.
    cv::Mat lanes = (dust - 0.52) / 0.05;
    lanes = lanes.mul(lanes);
    cv::exp(-lanes, lanes);
    const cv::Mat extinction = 1 - 0.9 * lanes.mul(soft_blob(size, centre, 1.6 * scale, 1.2 * scale, 0.5));

    cv::Mat rgb(size, CV_32FC3, cv::Scalar::all(0));
    add_coloured(rgb, hydrogen.mul(extinction), HYDROGEN_ALPHA);
    add_coloured(rgb, oxygen.mul(extinction), OXYGEN);
    return rgb;
}

// A small spiral seen at a tilt: a yellow bulge and two blue arms winding out of it.
void add_spiral_galaxy(cv::Mat& rgb, cv::Point2d centre, double radius, double peak) {
    constexpr double TILT = 0.45;       // minor over major axis
    const double position_angle = 0.6;  // radians
    const double pitch = 0.3;           // radians: how tightly the arms wind
    const double c = std::cos(position_angle), s = std::sin(position_angle);
    const int reach = static_cast<int>(2.5 * radius);
    for (int row = std::max(0, int(centre.y) - reach); row < std::min(rgb.rows, int(centre.y) + reach); ++row) {
        auto* out = rgb.ptr<cv::Vec3f>(row);
        for (int column = std::max(0, int(centre.x) - reach); column < std::min(rgb.cols, int(centre.x) + reach);
             ++column) {
            const double dx = column - centre.x, dy = row - centre.y;
            const double u = c * dx + s * dy, v = (-s * dx + c * dy) / TILT;
            const double r = std::hypot(u, v) / radius;
            const double theta = std::atan2(v, u);
            const double bulge = std::exp(-r * r / (2 * 0.06 * 0.06)) + 0.35 * std::exp(-r / 0.12);
            const double disc = std::exp(-r / 0.3);
            const double winding = 2 * (theta - std::log(std::max(r, 0.02)) / std::tan(pitch));
            const double arms = disc * std::pow(0.5 + 0.5 * std::cos(winding), 3) * std::min(1.0, r / 0.15);
            out[column] += GALAXY_CORE * static_cast<float>(peak * bulge) +
                           GALAXY_ARMS * static_cast<float>(0.7 * peak * arms) +
                           GALAXY_CORE * static_cast<float>(0.15 * peak * disc);
        }
    }
}

// The town's glow, strongest in the lower left corner and gone in the upper right one.
cv::Mat town_glow(cv::Size frame_size) {
    cv::Mat glow(frame_size, CV_32FC3);
    for (int row = 0; row < frame_size.height; ++row) {
        auto* out = glow.ptr<cv::Vec3f>(row);
        for (int column = 0; column < frame_size.width; ++column) {
            const double nearness =
                1 - 0.5 * (double(column) / frame_size.width + double(frame_size.height - 1 - row) / frame_size.height);
            out[column] = TOWN_COLOUR * static_cast<float>(TOWN_GLOW * nearness * nearness);
        }
    }
    return glow;
}

}  // namespace

DrawnSky deep_sky_object(cv::Size frame_size, std::uint64_t seed) {
    DrawnSky sky;
    sky.margin = sky_margin(frame_size);
    const cv::Size size(frame_size.width + 2 * sky.margin, frame_size.height + 2 * sky.margin);
    cv::RNG rng(seed ^ 0x6e6562756c61ULL);
    const cv::Point2d margin(sky.margin, sky.margin);
    const double height = frame_size.height;

    sky.emission =
        emission_nebula(size, margin + cv::Point2d(0.4 * frame_size.width, 0.52 * height), 0.3 * height, rng);
    double highest = 0;
    cv::minMaxLoc(sky.emission.reshape(1), nullptr, &highest);
    if (highest > 0) sky.emission *= DEEP_SKY_PEAK / highest;
    add_spiral_galaxy(sky.emission, margin + cv::Point2d(0.8 * frame_size.width, 0.26 * height), 0.07 * height,
                      1.3 * DEEP_SKY_PEAK);
    sky.glow = town_glow(frame_size);
    return sky;
}

}  // namespace nightloom::simulator
