/*
 * Simulates the imperfections of a camera sensor, for calibration frames and for light frames that
 * have already been rendered. The flaws, which are dark current, hot pixels, amplifier glow,
 * vignetting, dust and pixel response, derive from the conditions' seed alone, so frames sharing a
 * seed and size share them and calibration can cancel them. Noise also mixes in the frame index
 * and so changes from frame to frame. render_calibration_frame builds an expected signal and lets
 * counted add noise and bias, while through_sensor applies the same dark_signal and light_response
 * to a finished light frame.
 */
#include "cli/simulator/sensor.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace nightloom::simulator {

namespace {

constexpr double READ_NOISE = 3.0;              // e-
constexpr double DARK_NON_UNIFORMITY = 0.1;     // of the dark current, from pixel to pixel
constexpr double HOT_PIXEL_SHARE = 1e-4;        // of the photosites
constexpr double HOT_PIXEL_CURRENT = 150.0;     // e-/s at 0 C
constexpr double AMP_GLOW_CURRENT = 30.0;       // e-/s in the corner itself, at 0 C
constexpr double AMP_GLOW_REACH = 0.08;         // of the diagonal: where the glow has fallen to 1/e
constexpr double VIGNETTING_DEPTH = 0.35;       // how much darker the corners are
// Standard deviation of the pixels' sensitivity around 1.
constexpr double PIXEL_RESPONSE_SPREAD = 0.01;
constexpr int DUST_SHADOWS = 3;
constexpr double DUST_RADIUS = 0.03;            // of the width
// Share of the light lost where the ring is darkest.
constexpr double DUST_DEPTH = 0.15;
// Colours of a flat panel's light as an RGGB sensor sees it.
constexpr double FLAT_RED = 0.8;
constexpr double FLAT_BLUE = 0.65;
// Mixed into the seed to keep the fixed flaws and the changing noise on different random
// sequences. Each flaw adds its own small number, 1 to 4, so that no two flaws draw the same
// pattern.
constexpr std::uint64_t FLAW_STREAM = 0x666c617773000000ULL;
constexpr std::uint64_t NOISE_STREAM = 0x63616c6962000000ULL;

// Factor on the dark current relative to 0 C: 1 at 0 C, 2 at DARK_DOUBLING_DEGREES, one half at
// the same distance below zero.
double doubling(double temperature) { return std::pow(2.0, temperature / DARK_DOUBLING_DEGREES); }

cv::Mat gaussian_field(cv::Size size, std::uint64_t seed, double spread) {
    cv::Mat field(size, CV_32F);
    cv::RNG random(seed);
    random.fill(field, cv::RNG::NORMAL, 0.0, spread);
    return field;
}

// Adds shot and read noise to an expected signal in e- over the bias, gives 16-bit ADU.
cv::Mat counted(const cv::Mat& expected, std::uint64_t seed) {
    // One unit deviate per pixel is scaled by the root of signal plus squared read noise: at 0 e-
    // the spread is 3, at 91 e- it is sqrt(91 + 9) = 10. Negative expected signals are raised to 0
    // first to keep the root valid, and the result is rounded and clipped to the 16-bit range.
    cv::Mat deviates = gaussian_field(expected.size(), seed, 1.0);
    cv::Mat frame(expected.size(), CV_16U);
    for (int y = 0; y < expected.rows; ++y) {
        const float* signal = expected.ptr<float>(y);
        const float* deviate = deviates.ptr<float>(y);
        auto* out = frame.ptr<std::uint16_t>(y);
        for (int x = 0; x < expected.cols; ++x) {
            const float level = std::max(signal[x], 0.0F);
            out[x] = cv::saturate_cast<std::uint16_t>(
                SENSOR_BIAS + level + deviate[x] * std::sqrt(level + float(READ_NOISE * READ_NOISE)));
        }
    }
    return frame;
}

}  // namespace

QString kind_text(CalibrationFrameKind kind) {
    switch (kind) {
        case CalibrationFrameKind::bias: return QStringLiteral("bias");
        case CalibrationFrameKind::dark: return QStringLiteral("dark");
        case CalibrationFrameKind::flat: return QStringLiteral("flat");
    }
    return {};
}

// Gives an 8-bit mask, 255 at hot pixels and 0 elsewhere. Each pixel is drawn independently, so
// the count varies around the share: about 1200 in a frame of 4000 x 3000.
cv::Mat hot_pixel_mask(cv::Size size, std::uint64_t seed) {
    cv::Mat draw(size, CV_32F);
    cv::RNG(seed ^ FLAW_STREAM ^ 1).fill(draw, cv::RNG::UNIFORM, 0.0, 1.0);
    return draw < HOT_PIXEL_SHARE;
}

// Expected dark electrons, without noise or bias. Everything here scales with exposure time and
// temperature together: a hot pixel at 0 C collects 1500 e- in 10 s, plus its share of the glow.
cv::Mat dark_signal(cv::Size size, const SensorConditions& conditions) {
    const double factor = doubling(conditions.temperature) * conditions.exposure;
    cv::Mat current = gaussian_field(size, conditions.seed ^ FLAW_STREAM ^ 2, DARK_NON_UNIFORMITY) + 1.0;
    current = cv::max(current, 0.0) * DARK_CURRENT_AT_ZERO;
    // Set after the scaling to the normal dark current, so that hot pixels hold their own rate in
    // e-/s; the glow is then added on top of them.
    current.setTo(HOT_PIXEL_CURRENT, hot_pixel_mask(size, conditions.seed));
    const double reach = AMP_GLOW_REACH * std::hypot(size.width, size.height);
    // The distance is measured from the top right pixel, x = width - 1 and y = 0, so the glow sits
    // in that corner and falls to about 11 e-/s one reach away.
    for (int y = 0; y < size.height; ++y) {
        float* row = current.ptr<float>(y);
        for (int x = 0; x < size.width; ++x)
            row[x] += static_cast<float>(AMP_GLOW_CURRENT * std::exp(-std::hypot(size.width - 1 - x, y) / reach));
    }
    return current * factor;
}

// Factor by which each pixel scales the light falling on it: its own sensitivity around 1, times
// vignetting, times dust. Flats and light frames must both use it with the same seed, or dividing
// by the flat would not remove the shading.
cv::Mat light_response(cv::Size size, std::uint64_t seed) {
    cv::Mat response = gaussian_field(size, seed ^ FLAW_STREAM ^ 3, PIXEL_RESPONSE_SPREAD) + 1.0;
    const double centre_x = (size.width - 1) / 2.0;
    const double centre_y = (size.height - 1) / 2.0;
    const double corner = std::hypot(centre_x, centre_y);
    cv::RNG places(seed ^ FLAW_STREAM ^ 4);
    std::vector<cv::Point2d> dust;
    dust.reserve(DUST_SHADOWS);
    for (int i = 0; i < DUST_SHADOWS; ++i)
        dust.emplace_back(places.uniform(0.15, 0.85) * size.width, places.uniform(0.15, 0.85) * size.height);
    const double dust_radius = DUST_RADIUS * size.width;
    for (int y = 0; y < size.height; ++y) {
        float* row = response.ptr<float>(y);
        for (int x = 0; x < size.width; ++x) {
            // The radius is 1 at the corners, so the shade there is 0.65; halfway out it is 1 -
            // 0.35 * 0.25 = 0.9125.
            const double r = std::hypot(x - centre_x, y - centre_y) / corner;
            double shade = 1.0 - VIGNETTING_DEPTH * r * r;
            // A dust mote out of focus throws a soft ring-shaped shadow.
            for (const cv::Point2d& mote : dust) {
                // In units of the dust radius the shadow is deepest at 0.6, where it passes 0.85
                // of the light, while the centre still passes about 0.99. Beyond 1.5 the loss is
                // under 0.03 percent, so the exponential is skipped. Overlapping shadows multiply.
                const double d = std::hypot(x - mote.x, y - mote.y) / dust_radius;
                if (d < 1.5) shade *= 1.0 - DUST_DEPTH * std::exp(-std::pow((d - 0.6) / 0.35, 2));
            }
            row[x] = static_cast<float>(row[x] * shade);
        }
    }
    return response;
}

// Each kind adds to the one before: a bias has no signal, a dark adds the dark signal, a flat adds
// light as well. The flat's light does not depend on the exposure, but its dark part does. The
// result is single-channel, and layout matters only to flats.
cv::Mat render_calibration_frame(CalibrationFrameKind kind, cv::Size size, FrameLayout layout,
                                 const SensorConditions& conditions, int frame_index) {
    cv::Mat expected;
    if (kind == CalibrationFrameKind::bias) {
        expected = cv::Mat::zeros(size, CV_32F);
    } else {
        expected = dark_signal(size, conditions);
        if (kind == CalibrationFrameKind::flat) {
            cv::Mat light = light_response(size, conditions.seed) * FLAT_LEVEL;
            if (layout == FrameLayout::BayerRggb)
                for (int y = 0; y < size.height; ++y) {
                    float* row = light.ptr<float>(y);
                    for (int x = 0; x < size.width; ++x) {
                        const int channel = bayer_channel(y, x);
                        // Green photosites keep the full level; red and blue get less, which
                        // leaves the mosaic's checkered pattern in the flat.
                        row[x] *= static_cast<float>(channel == 0 ? FLAT_RED : channel == 2 ? FLAT_BLUE : 1.0);
                    }
                }
            expected += light;
        }
    }
    // The index is shifted clear of the low byte, which takes the kind, so that a dark and a flat
    // of the same index get different noise.
    return counted(expected, conditions.seed ^ NOISE_STREAM ^ (std::uint64_t(frame_index + 1) << 8) ^
                                 static_cast<std::uint64_t>(kind));
}

// Takes a single-channel frame that already contains the bias, and returns it as 16-bit ADU.
cv::Mat through_sensor(const cv::Mat& light, const SensorConditions& conditions, int frame_index) {
    cv::Mat signal;
    // The bias comes off before the multiplication because the response acts on light only: 1000
    // e- over the bias in a corner becomes about 650 over the same bias. Values below the bias
    // stay negative here, so the noise is not cut off at zero.
    light.convertTo(signal, CV_32F, 1.0, -SENSOR_BIAS);
    signal = signal.mul(light_response(light.size(), conditions.seed));
    // The light's own noise is in it already: only the dark current's is added.
    const cv::Mat dark = dark_signal(light.size(), conditions);
    cv::Mat deviates = gaussian_field(light.size(), conditions.seed ^ NOISE_STREAM ^ (std::uint64_t(frame_index + 1) << 20), 1.0);
    cv::Mat dark_noise;
    cv::sqrt(dark, dark_noise);
    signal += dark + deviates.mul(dark_noise);
    cv::Mat frame;
    // Adds the bias back while rounding and clipping to 16 bits, so bright stars stop at 65535.
    signal.convertTo(frame, CV_16U, 1.0, SENSOR_BIAS);
    return frame;
}

}  // namespace nightloom::simulator
