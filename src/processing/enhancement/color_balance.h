#pragma once
// Red, green and blue gains and a colour saturation control that, when raised, acts only on
// the pixels brighter than the sky background.

#include "workers/pipeline.h"

#include <array>
#include <vector>

namespace nightloom {

class ColorBalance : public ImageProcessor {
public:
    // Shared with the processing panel, which changes the values in place. The gains and the
    // saturation are 1 by default, over 0 … 2.
    struct Parameters {
        std::shared_ptr<SwitchParameter> active;  // on
        std::shared_ptr<RangeParameter> red;
        std::shared_ptr<RangeParameter> green;
        std::shared_ptr<RangeParameter> blue;
        std::shared_ptr<RangeParameter> saturation;
        // Gains that make the sky grey before the user's own; its default from the settings.
        std::shared_ptr<SwitchParameter> neutral_sky;
        ParameterList all() const { return {active, red, green, blue, saturation, neutral_sky}; }
    };

    ColorBalance();
    const Parameters& parameters() const { return _parameters; }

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

private:
    const Parameters _parameters;
};

}  // namespace nightloom
