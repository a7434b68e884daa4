#pragma once
// Synthetic star fields for `nightloom-cli simulate`: what a camera on a slightly misaligned
// mount would deliver, so that the whole chain (scanner, reading, registration, stacking) can
// be driven and measured without a sky.
//
// The sky is an endless, seeded star catalogue laid out in the pixel coordinates of frame 0
// (x to the right, y downwards, pixel centres at whole numbers). Frame k sees it through the
// affine map T applied k times, where T is the same from every frame to the next:
//
//     T(p) = c + R(rotation) (p - c) + drift_per_frame * (0.8, 0.6)
//
//     c = ((width - 1) / 2, (height - 1) / 2)            the frame centre
//     R(a) = [cos a  -sin a]                              rotation by a degrees; positive
//            [sin a   cos a]                              turns +x towards +y (clockwise on screen)
//
// So between any two consecutive frames a star at p moves to T(p): it turns about the frame
// centre and then drifts `drift_per_frame` pixels along the fixed direction (0.8, 0.6).
//
// With a wander period of P frames the field does not walk away but swings about its first
// position, as a mount's periodic error swings it, and comes back every P frames. Frame k then
// sees the sky through
//
//     W_k(p) = c + R(a_k) (p - c) + d_k (0.8, 0.6),   s_k = sin(2 pi k / P) P / (2 pi)
//     a_k = rotation_per_frame s_k,   d_k = drift_per_frame s_k
//
// whose largest step from one frame to the next (at k = 0, P/2, P, ...) is the steady T's.
//
// Another night on the same sky (the same seed) may find the camera turned and pointed a little
// elsewhere: every frame then first sees the sky through
//
//     C(p) = c + R(camera_angle) (p - c) + pointing_offset
//
// so that frame k sees it through T^k C (or W_k C); the sky stays in the coordinates of the
// first frame of a night without them.
//
// Each frame holds integrated Gaussian stars (FWHM 3 px unless asked otherwise) with power-law fluxes (many faint, a
// few bright enough to saturate), a sky background with a linear gradient, shot noise (Gaussian
// with variance = signal, in electrons) and read noise, at a gain of 1 electron per ADU above a
// bias of 500 ADU. Stars carry slightly different colours, so the channels of a colour frame or
// of a bayer mosaic differ a little. Hot pixels, when asked for, sit at fixed places of the
// sensor (they do not move with the sky), each at its own level between 4000 ADU and
// saturation, on single photosites. The same parameters and frame index always give the same
// pixels, whatever the number of threads.

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace nightloom::simulator {

// A star of a real sky: where it lies in frame 0 and how much light it gives.
struct FixedStar {
    cv::Point2d position;
    double flux;  // electrons
};

struct StarFieldParameters {
    cv::Size frame_size{4144, 2822};
    int star_count{300};                // mean number of stars in one frame
    double drift_per_frame{1.5};        // pixels along DRIFT_DIRECTION
    double rotation_per_frame{0.02};    // degrees about the frame centre
    int wander_period{0};               // frames; 0: a steady drift that never comes back
    double camera_angle{0};             // degrees about the frame centre, from the first frame on
    cv::Point2d pointing_offset{0, 0};  // pixels, from the first frame on
    double hot_pixels_per_megapixel{0};
    std::uint64_t seed{0};
    double star_fwhm{3.0};  // pixels: the seeing
    // Frame k > 0 sees its stars up to this fraction wider or narrower than star_fwhm, as the
    // seeing and the guiding change from one exposure to the next; frame 0 has star_fwhm.
    double seeing_jitter{0};
    double sky_level{1000.0};  // electrons at the frame centre
    // The share of the stars' and the picture's light that haze or thin cloud lets through; the
    // sky level stays.
    double transparency{1.0};
    bool noise{true};  // false: the light alone, the truth a stack tends to
    // Stars of a real sky, drawn besides the seeded ones; with them the seeded stars stay
    // fainter than the faintest of these, as the stars a catalogue leaves out.
    std::shared_ptr<const std::vector<FixedStar>> fixed_stars;
};

// Seconds: the exposure the simulated sky and star levels stand for.
inline constexpr double EXPOSURE_TIME = 10.0;

// Unit vector of the drift, in frame pixel coordinates.
inline constexpr double DRIFT_DIRECTION_X = 0.8;
inline constexpr double DRIFT_DIRECTION_Y = 0.6;

enum class FrameLayout {
    Grey,       // CV_16UC1
    BayerRggb,  // CV_16UC1 mosaic: R at (even row, even column), B at (odd, odd), G elsewhere
    Rgb,        // CV_16UC3 in R, G, B order
};

class PictureSky;

// Colour of a mosaic photosite, 0 red, 1 green, 2 blue: R at (even, even), B at (odd, odd).
inline int bayer_channel(int row, int column) { return (row & 1) + (column & 1); }

// T above: maps a point of one frame to the same sky point in the next frame (steady drift).
cv::Matx23d frame_to_next_frame(const StarFieldParameters& parameters);

// T applied frame_index times, or W_frame_index with a wander period, after C: maps the sky's
// coordinates (frame 0's, without camera angle and offset) to those of frame frame_index.
cv::Matx23d first_frame_to_frame(const StarFieldParameters& parameters, int frame_index);

// Renders frame frame_index (0 for the first) of the session the parameters describe, with the
// picture's emission under the stars when one is given.
cv::Mat render_frame(const StarFieldParameters& parameters, int frame_index, FrameLayout layout,
                     const PictureSky* picture = nullptr);

}  // namespace nightloom::simulator
