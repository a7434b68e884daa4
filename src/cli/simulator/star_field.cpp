/*
 * Renders synthetic frames from the parameters and the frame index alone. render_frame gathers
 * picture and star light as floating-point electrons, dims it by the transparency, lets expose add
 * sky, noise and bias in 16 bits, and puts the hot pixels on last. Star positions come from tiles
 * of an endless sky, carried into the frame by first_frame_to_frame. Random draws come from
 * generators seeded afresh from the seed and a few indices, so no random state passes between
 * frames or threads.
 */
#include "cli/simulator/star_field.h"

#include "cli/simulator/picture_sky.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace nightloom::simulator {

namespace {

// 2 sqrt(2 ln 2), the width of a Gaussian at half its height in sigmas: an FWHM of 3 px is a sigma
// of about 1.274 px.
constexpr double FWHM_PER_SIGMA = 2.3548200450309493;
constexpr double FAINTEST_FLUX = 1500.0;    // electrons: a few sigma above the sky noise
// Also sets the search margin in visible_stars, so raising it makes every frame look at a wider
// band of sky.
constexpr double BRIGHTEST_FLUX = 3.0e6;    // electrons: well past saturation
constexpr double FLUX_SLOPE = 0.8;          // N(flux > F) grows as F^-0.8
constexpr double COLOUR_SPREAD = 0.15;      // red/blue excess of the reddest/bluest stars
constexpr double FAINTEST_RENDERED = 0.05;  // electrons at the edge of a star's window
constexpr double SKY_GRADIENT = 0.3;        // relative sky change across the frame
constexpr double SKY_GRADIENT_ANGLE = std::numbers::pi / 6;
constexpr double READ_NOISE = 3.0;  // electrons
constexpr double BIAS = 500.0;      // ADU
constexpr double GAIN = 1.0;        // electrons per ADU
constexpr double STARS_PER_TILE = 4.0;
constexpr double SMALLEST_TILE = 16.0;
// These constants are XORed into the seed so that noise, hot pixels and seeing do not repeat the
// draws of the star tiles or of each other where their indices coincide.
constexpr std::uint64_t NOISE_STREAM = 0x6e6f697365000000ULL;
constexpr std::uint64_t HOT_PIXEL_STREAM = 0x686f747069780000ULL;
constexpr std::uint64_t SEEING_STREAM = 0x736565696e670000ULL;
constexpr double FAINTEST_HOT_PIXEL = 4000.0;  // ADU
// The weights average 1, over R, G, B as over an RGGB cell, so the tint leaves the mean sky level
// alone.
const cv::Vec3d SKY_COLOUR{1.08, 1.0, 0.92};
// Seeded stars stay this share of the faintest fixed star's light, or fainter.
constexpr double FIXED_STAR_MARGIN = 0.7;

struct Star {
    cv::Point2d position;
    double flux;       // electrons
    cv::Vec3d colour;  // R, G, B weights with mean 1
};

// splitmix64's finaliser: turns neighbouring numbers into unrelated ones.
std::uint64_t mix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

// Mixing after each number makes their order count: tile (3, 5) and tile (5, 3) get different
// seeds. Negative tile numbers wrap to large unsigned ones, which is well defined.
cv::RNG generator_for(std::uint64_t seed, std::int64_t first, std::int64_t second) {
    return cv::RNG(mix(mix(mix(seed) ^ static_cast<std::uint64_t>(first)) ^ static_cast<std::uint64_t>(second)));
}

int poisson(cv::RNG& rng, double mean) {
    if (mean > 30.0) return std::max(0, cvRound(mean + std::sqrt(mean) * rng.gaussian(1.0)));
    const double limit = std::exp(-mean);
    int count = 0;
    for (double product = rng.uniform(0.0, 1.0); product > limit; product *= rng.uniform(0.0, 1.0)) ++count;
    return count;
}

// Distance at which the Gaussian's height falls to FAINTEST_RENDERED. For 1500 electrons at sigma
// 1.274 the peak is about 147, which gives 5.09 and so a radius of 6. The inner max keeps the
// logarithm from going negative for stars whose peak is already below that level.
int window_radius(double flux, double sigma) {
    const double peak = flux / (2 * std::numbers::pi * sigma * sigma);
    return std::max(
        1, static_cast<int>(std::ceil(sigma * std::sqrt(2 * std::log(std::max(peak / FAINTEST_RENDERED, 1.0))))));
}

// The added row 0 0 1 lets affine maps be chained by plain matrix products.
cv::Matx33d as_3x3(const cv::Matx23d& affine) {
    return {affine(0, 0), affine(0, 1), affine(0, 2), affine(1, 0), affine(1, 1), affine(1, 2), 0, 0, 1};
}

cv::Point2d apply(const cv::Matx23d& affine, const cv::Point2d& point) {
    return {affine(0, 0) * point.x + affine(0, 1) * point.y + affine(0, 2),
            affine(1, 0) * point.x + affine(1, 1) * point.y + affine(1, 2)};
}

// Below the faintest fixed star, when there are any.
double brightest_seeded_flux(const StarFieldParameters& parameters) {
    double brightest = BRIGHTEST_FLUX;
    if (parameters.fixed_stars)
        for (const FixedStar& star : *parameters.fixed_stars)
            brightest = std::min(brightest, FIXED_STAR_MARGIN * star.flux);
    // A faintest fixed star of 10000 electrons caps the seeded ones at 7000; the cap never drops
    // below FAINTEST_FLUX, where the flux law starts.
    return std::max(brightest, FAINTEST_FLUX);
}

// The catalogue is cut into square tiles, each drawn from its own generator, so that any part
// of the endless sky comes out the same whichever frame asks for it.
std::vector<Star> stars_in_tile(const StarFieldParameters& parameters, double tile_side, std::int64_t tile_x,
                                std::int64_t tile_y) {
    const double brightest = brightest_seeded_flux(parameters);
    cv::RNG rng = generator_for(parameters.seed, tile_x, tile_y);
    // The order of draws is part of the sky: the count, then x, y, flux and tint for each star. An
    // added or moved draw changes the stars that follow for every seed.
    const int count = poisson(rng, STARS_PER_TILE);
    std::vector<Star> stars;
    stars.reserve(count);
    for (int i = 0; i < count; ++i) {
        Star star;
        star.position = {(tile_x + rng.uniform(0.0, 1.0)) * tile_side, (tile_y + rng.uniform(0.0, 1.0)) * tile_side};
        // uniform can return 0 but not 1; the subtraction keeps out the zero that pow would turn
        // into infinity.
        const double share = 1.0 - rng.uniform(0.0, 1.0);  // (0, 1]
        // Inverts the power law, share being the fraction of stars brighter than this one: 1 gives
        // 1500 electrons, 0.1 gives about 26700. Stars beyond the cap are set to it, not dropped,
        // so the count holds.
        star.flux = std::min(brightest, FAINTEST_FLUX * std::pow(share, -1.0 / FLUX_SLOPE));
        const double tint = rng.uniform(-1.0, 1.0);
        // Red gains what blue loses, 1.15 against 0.85 at most, so the mean stays 1.
        star.colour = {1.0 + COLOUR_SPREAD * tint, 1.0, 1.0 - COLOUR_SPREAD * tint};
        stars.push_back(star);
    }
    return stars;
}

// Stars (the fixed ones, then the seeded catalogue's) whose window reaches into frame frame_index, in that frame's coordinates.
std::vector<Star> visible_stars(const StarFieldParameters& parameters, int frame_index) {
    std::vector<Star> visible;
    const cv::Size size = parameters.frame_size;
    const cv::Matx23d to_frame = first_frame_to_frame(parameters, frame_index);
    cv::Matx23d to_sky;
    // The inverse map tells which part of the sky, and so which tiles, this frame looks at.
    cv::invertAffineTransform(to_frame, to_sky);

    // Uses the widest seeing the jitter allows, so that the margin suits every frame and not just
    // this one's width.
    const double widest = parameters.star_fwhm * (1 + parameters.seeing_jitter);
    const double margin = window_radius(BRIGHTEST_FLUX, widest / FWHM_PER_SIGMA) + 1;
    const cv::Rect2d frame_area(-margin, -margin, size.width - 1 + 2 * margin, size.height - 1 + 2 * margin);
    if (parameters.fixed_stars)
        for (const FixedStar& fixed : *parameters.fixed_stars) {
            const Star star{apply(to_frame, fixed.position), fixed.flux, {1.0, 1.0, 1.0}};
            if (frame_area.contains(star.position)) visible.push_back(star);
        }
    // Leaves before the division by star_count below; the fixed stars are still returned.
    if (parameters.star_count <= 0) return visible;
    // Sized so that STARS_PER_TILE stars per tile give star_count per frame: the default 4144 x
    // 2822 with 300 stars makes tiles of about 395 px. The lower limit stops the density from
    // growing beyond one star per 64 pixels. Changing the count or the frame size changes the
    // tiles, and with them the whole sky.
    const double tile_side =
        std::max(SMALLEST_TILE, std::sqrt(STARS_PER_TILE * size.area() / static_cast<double>(parameters.star_count)));
    // An affine map turns the rectangle into a parallelogram, which its four corners bound. The
    // upright box around them may take in tiles the frame does not see; the contains test below
    // drops their stars.
    cv::Point2d low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    for (const cv::Point2d corner : {frame_area.tl(), frame_area.br(), cv::Point2d(frame_area.x, frame_area.br().y),
                                     cv::Point2d(frame_area.br().x, frame_area.y)}) {
        const cv::Point2d sky = apply(to_sky, corner);
        low = {std::min(low.x, sky.x), std::min(low.y, sky.y)};
        high = {std::max(high.x, sky.x), std::max(high.y, sky.y)};
    }
    // floor, not truncation: the sky reaches below zero, and -0.3 belongs to tile -1, not tile 0.
    const auto first_x = static_cast<std::int64_t>(std::floor(low.x / tile_side));
    const auto last_x = static_cast<std::int64_t>(std::floor(high.x / tile_side));
    const auto first_y = static_cast<std::int64_t>(std::floor(low.y / tile_side));
    const auto last_y = static_cast<std::int64_t>(std::floor(high.y / tile_side));
    for (std::int64_t tile_y = first_y; tile_y <= last_y; ++tile_y)
        for (std::int64_t tile_x = first_x; tile_x <= last_x; ++tile_x)
            for (Star star : stars_in_tile(parameters, tile_side, tile_x, tile_y)) {
                star.position = apply(to_frame, star.position);
                if (frame_area.contains(star.position)) visible.push_back(star);
            }
    return visible;
}

// The star's flux integrated over each pixel: the Gaussian is separable, so a row and a column
// of one-dimensional pixel integrals give the whole window.
void add_star(cv::Mat& electrons, const Star& star, double sigma, FrameLayout layout) {
    const int radius = window_radius(star.flux, sigma);
    const int left = std::max(0, static_cast<int>(std::floor(star.position.x)) - radius);
    const int right = std::min(electrons.cols - 1, static_cast<int>(std::ceil(star.position.x)) + radius);
    const int top = std::max(0, static_cast<int>(std::floor(star.position.y)) - radius);
    const int bottom = std::min(electrons.rows - 1, static_cast<int>(std::ceil(star.position.y)) + radius);
    // The search margin suits the brightest star, so a fainter one can pass it with a window that
    // misses the frame.
    if (left > right || top > bottom) return;
    const double scale = 1.0 / (sigma * std::numbers::sqrt2);
    // Pixel centres lie at whole numbers, so pixel i covers i - 0.5 to i + 0.5. At sigma 1.274 a
    // star centred on a pixel leaves 0.305 of its light there along each axis, or 0.093 of its
    // flux in that pixel. Light beyond the frame's edge is lost, not moved inwards.
    const auto pixel_integrals = [scale](int first, int last, double centre) {
        std::vector<double> integrals;
        for (int i = first; i <= last; ++i)
            integrals.push_back(0.5 * (std::erf((i + 0.5 - centre) * scale) - std::erf((i - 0.5 - centre) * scale)));
        return integrals;
    };
    const std::vector<double> along_x = pixel_integrals(left, right, star.position.x);
    const std::vector<double> along_y = pixel_integrals(top, bottom, star.position.y);
    for (int row = top; row <= bottom; ++row) {
        auto* pixels = electrons.ptr<float>(row);
        const double row_flux = star.flux * along_y[row - top];
        for (int column = left; column <= right; ++column) {
            const double value = row_flux * along_x[column - left];
            switch (layout) {
                case FrameLayout::Grey: pixels[column] += static_cast<float>(value); break;
                case FrameLayout::BayerRggb:
                    pixels[column] += static_cast<float>(value * star.colour[bayer_channel(row, column)]);
                    break;
                case FrameLayout::Rgb:
                    for (int channel = 0; channel < 3; ++channel)
                        pixels[3 * column + channel] += static_cast<float>(value * star.colour[channel]);
                    break;
            }
        }
    }
}

// Adds the sky, shot noise and read noise to the star light and converts electrons to ADU.
// Every row draws from its own generator, so the result does not depend on the threads.
cv::Mat expose(const cv::Mat& star_light, const StarFieldParameters& parameters, int frame_index, FrameLayout layout) {
    const int channels = star_light.channels();
    cv::Mat frame(star_light.size(), CV_16UC(channels));
    const double sky_level = parameters.sky_level;
    const double step_x = sky_level * SKY_GRADIENT * std::cos(SKY_GRADIENT_ANGLE) / star_light.cols;
    const double step_y = sky_level * SKY_GRADIENT * std::sin(SKY_GRADIENT_ANGLE) / star_light.rows;
    // Puts sky_level at the frame centre. For 1000 electrons the sky rises by 260 across the width
    // and 150 down the height, so it starts at about 795 in the top left corner.
    const double sky_at_origin = sky_level - step_x * star_light.cols / 2 - step_y * star_light.rows / 2;
    cv::parallel_for_(cv::Range(0, star_light.rows), [&](const cv::Range& rows) {
        // One buffer per strip of rows, so that threads do not write into each other's deviates.
        cv::Mat noise(1, star_light.cols * channels, CV_32F);
        for (int row = rows.start; row < rows.end; ++row) {
            cv::RNG rng = generator_for(parameters.seed ^ NOISE_STREAM, frame_index, row);
            if (parameters.noise)
                rng.fill(noise, cv::RNG::NORMAL, 0.0, 1.0);
            else
                noise.setTo(0);
            const auto* light = star_light.ptr<float>(row);
            const auto* deviates = noise.ptr<float>();
            auto* out = frame.ptr<std::uint16_t>(row);
            const double sky_row = sky_at_origin + step_y * row;
            for (int column = 0; column < star_light.cols; ++column) {
                const float sky = static_cast<float>(sky_row + step_x * column);
                for (int channel = 0; channel < channels; ++channel) {
                    const int i = column * channels + channel;
                    float weight = 1.0f;
                    if (layout == FrameLayout::BayerRggb)
                        weight = static_cast<float>(SKY_COLOUR[bayer_channel(row, column)]);
                    else if (layout == FrameLayout::Rgb)
                        weight = static_cast<float>(SKY_COLOUR[channel]);
                    const float signal = sky * weight + light[i];
                    // Shot and read noise add as variances: at a signal of 1000 electrons the
                    // deviation is sqrt(1000 + 9), about 31.8.
                    const float detected = signal + deviates[i] * std::sqrt(signal + float(READ_NOISE * READ_NOISE));
                    // Rounds and clips to 0..65535, which is how bright stars saturate.
                    out[i] = cv::saturate_cast<std::uint16_t>(float(BIAS) + detected / float(GAIN));
                }
            }
        }
    });
    return frame;
}

// The sensor's hot photosites: the same places and levels in every frame of a seed. Levels are
// spread evenly in logarithm, so that a few saturate and most stand well clear of the sky.
void add_hot_pixels(cv::Mat& frame, const StarFieldParameters& parameters) {
    const double expected = parameters.hot_pixels_per_megapixel * frame.total() / 1e6;
    // Written as a negation so that NaN leaves here too.
    if (!(expected > 0)) return;
    // Seeded by the frame's size and not its index, which keeps the hot pixels in place all
    // session; another frame size gives another set.
    cv::RNG rng = generator_for(parameters.seed ^ HOT_PIXEL_STREAM, frame.cols, frame.rows);
    const int count = poisson(rng, expected);
    const double lowest = std::log(FAINTEST_HOT_PIXEL), highest = std::log(65535.0);
    for (int i = 0; i < count; ++i) {
        const int row = rng.uniform(0, frame.rows), column = rng.uniform(0, frame.cols);
        // Even in logarithm means half the levels lie below sqrt(4000 * 65535), about 16200 ADU.
        const auto level = cv::saturate_cast<std::uint16_t>(std::exp(rng.uniform(lowest, highest)));
        std::uint16_t& photosite =
            frame.ptr<std::uint16_t>(row)[column * frame.channels() + rng.uniform(0, frame.channels())];
        // The higher value stays, so a hot pixel does not darken a star, and of two falling on one
        // photosite the brighter counts.
        photosite = std::max(photosite, level);
    }
}

}  // namespace

namespace {
// Turns by rotation degrees about the frame centre, then moves drift pixels along the drift direction.
cv::Matx23d turn_and_move(const cv::Size& frame_size, double rotation, double drift) {
    const double angle = rotation * std::numbers::pi / 180.0;
    const double cosine = std::cos(angle), sine = std::sin(angle);
    // Centre in pixel-centre coordinates: a width of 4144 gives 2071.5, halfway between two
    // columns.
    const double centre_x = (frame_size.width - 1) / 2.0;
    const double centre_y = (frame_size.height - 1) / 2.0;
    // The last column is c - R c plus the drift, so the centre itself moves by the drift alone.
    return {cosine, -sine,  centre_x - cosine * centre_x + sine * centre_y + drift * DRIFT_DIRECTION_X,
            sine,   cosine, centre_y - sine * centre_x - cosine * centre_y + drift * DRIFT_DIRECTION_Y};
}
}  // namespace

cv::Matx23d frame_to_next_frame(const StarFieldParameters& parameters) {
    return turn_and_move(parameters.frame_size, parameters.rotation_per_frame, parameters.drift_per_frame);
}

namespace {
// The motion of the night alone: T^k, or W_k.
cv::Matx33d night_motion(const StarFieldParameters& parameters, int frame_index) {
    if (parameters.wander_period > 0) {
        const double period = parameters.wander_period;
        // The remainder makes frame P repeat frame 0 exactly, without rounding from a growing
        // angle. With P = 20, frame 5 has a swing of 20 / (2 pi) = 3.18, so a drift of 1.5 px per
        // frame puts it 4.8 px away.
        const double swing = std::sin(2 * std::numbers::pi * (frame_index % parameters.wander_period) / period) *
                             period / (2 * std::numbers::pi);
        return as_3x3(turn_and_move(parameters.frame_size, parameters.rotation_per_frame * swing,
                                    parameters.drift_per_frame * swing));
    }
    // T^k by repeated squaring: long sessions must not cost more per frame as they go on.
    cv::Matx33d power = as_3x3(frame_to_next_frame(parameters));
    cv::Matx33d total = cv::Matx33d::eye();
    // Walks the bits of the index: 5 is binary 101, so T and T^4 are multiplied in and T^2 is
    // passed over. Index 0 or below leaves the identity.
    for (unsigned remaining = static_cast<unsigned>(std::max(frame_index, 0)); remaining != 0; remaining >>= 1) {
        if (remaining & 1u) total = power * total;
        power = power * power;
    }
    return total;
}
}  // namespace

cv::Matx23d first_frame_to_frame(const StarFieldParameters& parameters, int frame_index) {
    cv::Matx33d camera = as_3x3(turn_and_move(parameters.frame_size, parameters.camera_angle, 0));
    // Added to the finished map, so the offset is in frame pixels and is not turned by the camera
    // angle.
    camera(0, 2) += parameters.pointing_offset.x;
    camera(1, 2) += parameters.pointing_offset.y;
    // The right-hand factor acts first: camera angle and offset, then the night's motion.
    // get_minor drops the row 0 0 1 again.
    return (night_motion(parameters, frame_index) * camera).get_minor<2, 3>(0, 0);
}

cv::Mat render_frame(const StarFieldParameters& parameters, int frame_index, FrameLayout layout,
                     const PictureSky* picture) {
    const int channels = layout == FrameLayout::Rgb ? 3 : 1;
    cv::Mat light = cv::Mat::zeros(parameters.frame_size, CV_32FC(channels));
    if (picture) picture->add_to(light, parameters, frame_index, layout);
    double fwhm = parameters.star_fwhm;
    if (frame_index > 0 && parameters.seeing_jitter > 0) {
        cv::RNG rng = generator_for(parameters.seed ^ SEEING_STREAM, frame_index, 0);
        // One draw per frame, shared by all its stars: a jitter of 0.1 takes 3 px to between 2.7
        // and 3.3.
        fwhm *= 1 + parameters.seeing_jitter * rng.uniform(-1.0, 1.0);
    }
    for (const Star& star : visible_stars(parameters, frame_index))
        add_star(light, star, fwhm / FWHM_PER_SIGMA, layout);
    // Must come before expose: the shot noise then follows the dimmed light, and the sky, added
    // there, keeps its level.
    if (parameters.transparency != 1.0) light *= parameters.transparency;
    cv::Mat frame = expose(light, parameters, frame_index, layout);
    // Last, so that hot pixels keep their levels free of noise, sky and transparency.
    add_hot_pixels(frame, parameters);
    return frame;
}

}  // namespace nightloom::simulator
