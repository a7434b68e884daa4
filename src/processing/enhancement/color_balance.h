#pragma once
// Red, green and blue gains and a colour saturation control that, when raised, acts only on
// the pixels brighter than the sky background.

#include "workers/pipeline.h"

#include <array>
#include <vector>

namespace nightloom {

class ColorBalance : public ImageProcessor {
public:
    // Parameters, in order: "active" (on), "red", "green", "blue", "saturation" (each 1, 0 … 2),
    // "neutral_sky" (its default from the settings).
    ColorBalance();

    // The same image, its colour-first data changed in place when a parameter is off its
    // default; grey images pass untouched.
    ImagePtr process_image(const QueueItem& item) override;

    // The luminance from which a raised saturation applies, given the luminance histogram (512
    // bins over 0 … 65535): the lower edge of the bin that ends the descent from the histogram's
    // peak (the sky background), or 65535 when the counts fall all the way to the last bin.
    static double _saturation_threshold(const std::vector<int>& luminance_histogram);

    // Gains that bring the three planes' sky background to one grey level (their mean), all 1
    // when a plane's sky is black or the image holds no finite pixel.
    static std::array<float, 3> _neutral_sky_gains(const std::vector<cv::Mat>& planes);

    static constexpr int HISTOGRAM_BIN_COUNT = 512;
};

}  // namespace nightloom
