#pragma once
// Extended emission for the simulated sky, taken from a colour photograph of a nebula or a galaxy
// field: what makes real frames slower and harder than a dark sky with round stars (bright
// nebulosity, dust lanes, a histogram whose middle holds many values).
//
// The photograph is taken as the sky of frame 0: its central part, cut to the frame's aspect
// ratio, is scaled to cover the frame and a margin around it, so that drift and rotation keep
// the frame inside the picture for long sessions. Its own stars are taken out by a grey
// opening (they would turn into bloated discs once scaled up); the simulator's sharp star field
// is laid over it instead. The picture's 8-bit values are gamma-encoded: they are made linear
// (power 2.2) and its darkest tenth is taken as its own sky and removed, so that its brightest
// emission gives PEAK electrons in the brightest channel.
//
// Frame k sees the picture through the same map as the stars (first_frame_to_frame), sampled
// bilinearly; a mosaic photosite takes the colour of its filter, a grey frame the mean.

#include "cli/simulator/star_field.h"

#include <QString>

namespace nightloom::simulator {

// Light drawn by other means than a photograph, in the same frames of reference.
struct DrawnSky {
    cv::Mat emission;  // CV_32FC3 R, G, B electrons in frame 0 coordinates, offset by margin
    int margin = 0;    // sky_margin() of the frame size
    cv::Mat glow;      // CV_32FC3, frame_size: light fixed on the sensor (a town's glow), or empty
};

// The sky drawn around frame 0, in pixels, so that drift and rotation keep the frame inside it.
int sky_margin(cv::Size frame_size);

class PictureSky {
public:
    // Electrons of the brightest emission in a frame: three times the sky, a bright nebula in
    // a short exposure under a suburban sky.
    static constexpr double PEAK = 3000.0;

    // Reads the photograph (any colour image OpenCV decodes) for frames of frame_size.
    // Throws NightloomException when it cannot be read or is too small to be a sky (under 64
    // pixels a side).
    PictureSky(const QString& path, cv::Size frame_size);
    explicit PictureSky(DrawnSky sky);

    // Adds the emission that frame frame_index sees to electrons (CV_32F, one channel per
    // layout: CV_32FC3 for Rgb, CV_32FC1 otherwise, frame_size).
    void add_to(cv::Mat& electrons, const StarFieldParameters& parameters, int frame_index, FrameLayout layout) const;

private:
    cv::Mat _light;  // CV_32FC3, R, G, B electrons; frame 0 pixel (0, 0) lies at (_margin, _margin)
    int _margin = 0;
    cv::Mat _glow;  // CV_32FC3 on the frame itself, or empty
};

}  // namespace nightloom::simulator
