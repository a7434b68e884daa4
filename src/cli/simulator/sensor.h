#pragma once
// The flaws of a simulated camera and optics that calibration takes away, the same in its
// darks, flats, biases and lights so that a calibrated light can be held against the truth:
//
//   bias       500 ADU and read noise, as the star field's
//   dark       a dark current of DARK_CURRENT_AT_ZERO e-/s at 0 C that doubles every
//              DARK_DOUBLING_DEGREES and grows with the exposure, 10 % from pixel to pixel,
//              amp glow rising into the top right corner, and hot pixels at fixed places
//   response   vignetting (35 % darker in the corners), a few dust shadows, and 1 % from pixel to
//              pixel: what the light of the sky is multiplied by before it is counted
//
// Gain 1 e-/ADU. The flaws depend on the sensor seed alone; noise on the frame's own seed.

#include "cli/simulator/star_field.h"

#include <opencv2/core.hpp>

#include <QString>

#include <cstdint>

namespace nightloom::simulator {

inline constexpr double SENSOR_BIAS = 500.0;
inline constexpr double DARK_CURRENT_AT_ZERO = 0.5;  // e-/s
inline constexpr double DARK_DOUBLING_DEGREES = 6.0;
inline constexpr double FLAT_LEVEL = 25000.0;  // e-: a flat's brightest colour at the centre

enum class CalibrationFrameKind { bias, dark, flat };

struct SensorConditions {
    double temperature = -10.0;  // degrees Celsius
    double exposure = 10.0;      // seconds
    double gain = 100.0;         // as the camera's driver names it, written in the header
    std::uint64_t seed = 0;      // of the sensor and optics
};

// Expected dark signal in ADU above the bias (dark current, amp glow and hot pixels), float.
cv::Mat dark_signal(cv::Size size, const SensorConditions& conditions);

// What each pixel's light is multiplied by (vignetting, dust, pixel response), float, near 1.
cv::Mat light_response(cv::Size size, std::uint64_t seed);

// Hot pixels' positions (the mask of dark_signal's hot photosites), 8-bit 0 or 255.
cv::Mat hot_pixel_mask(cv::Size size, std::uint64_t seed);

// A calibration frame (CV_16UC1, grey or an RGGB mosaic as layout says) with its noise.
cv::Mat render_calibration_frame(CalibrationFrameKind kind, cv::Size size, FrameLayout layout,
                                 const SensorConditions& conditions, int frame_index);

// A rendered light (CV_16UC1 over a bias of SENSOR_BIAS) seen through the sensor: its light
// multiplied by the response, the dark signal and its noise added.
cv::Mat through_sensor(const cv::Mat& light, const SensorConditions& conditions, int frame_index);

// "dark", "flat", "bias": the file name's stem and the header's IMAGETYP.
QString kind_text(CalibrationFrameKind kind);

}  // namespace nightloom::simulator
