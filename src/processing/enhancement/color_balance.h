#pragma once
// Red, green and blue gains and a colour saturation control that, when raised, acts only on
// the pixels brighter than the sky background.

#include "workers/pipeline.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace nightloom {

// A sample of a colour image's pixels, three values each, spread evenly over the image: what
// the neutral sky is measured on. Non-finite pixels are kept, and left out only when measured,
// so that a sample may be changed value by value before (as the stages before would change
// the pixels).
struct ColourSample {
    std::array<std::vector<float>, 3> values;
};

// Every pixel at index total / size · k of three continuous float32 planes of one size.
ColourSample colour_sample(const std::vector<cv::Mat>& planes);

// The colour balance as settled for one image: per-channel gains, then the saturation, then the
// clip onto 0 … 65535. Each pixel is changed by itself, so it applies to whole planes or to a
// row at a time alike.
struct ColourBalancePlan {
    std::array<float, 3> gains{1, 1, 1};
    bool saturate = false;
    float saturation = 1;
    bool neutral_sky = false;
    // The luminance from which the saturation applies; -inf: every pixel.
    double threshold = -HUGE_VAL;

    // Multiplies the gains by those that make the sample's sky grey: the user's gains then act
    // on top of the neutral sky, so that they tint the picture the same way under any sky.
    void take_neutral_sky(const ColourSample& sample);
    // A raised saturation needs the histogram of the gained luminance first.
    bool needs_threshold() const { return saturate && saturation > 1; }
    // Adds n pixels' gained luminance into a histogram of ColorBalance::HISTOGRAM_BIN_COUNT bins.
    void count_luminance(const float* red, const float* green, const float* blue, int n,
                         std::vector<int>& histogram) const;
    // n pixels in place.
    void apply(float* red, float* green, float* blue, int n) const;
};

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

    // What the parameters ask of a colour image, before anything is measured on it: the user's
    // gains and saturation, and whether the sky is to be made neutral; nothing when the image is
    // to be left as it is.
    std::optional<ColourBalancePlan> plan() const;

    // The same image, its colour-first data changed in place when a parameter is off its
    // default; grey images pass untouched.
    ImagePtr process_image(const QueueItem& item) override;

    // The luminance from which a raised saturation applies, given the luminance histogram (512
    // bins over 0 … 65535): the lower edge of the bin that ends the descent from the histogram's
    // peak (the sky background), or 65535 when the counts fall all the way to the last bin.
    static double _saturation_threshold(const std::vector<int>& luminance_histogram);

    // Gains that bring the three planes' sky background to one grey level (their mean), all 1
    // when a plane's sky is black or the sample holds no finite pixel.
    static std::array<float, 3> _neutral_sky_gains(const ColourSample& sample);

    static constexpr int HISTOGRAM_BIN_COUNT = 512;

private:
    const Parameters _parameters;
};

}  // namespace nightloom
