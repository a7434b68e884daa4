#pragma once
// Midtones curve, black and white clipping and a rescale onto the full 16-bit range, as the
// user sets them in the processing panel.

#include "model/statistics.h"
#include "workers/pipeline.h"

#include <cmath>
#include <optional>

namespace nightloom {

// The levels as settled for one image: the midtones curve and the clip, then the rescale that
// puts the extremes they leave onto 0 … 65535. Each value is changed by itself, so the curve
// applies to a whole image or to a row at a time alike.
class LevelsCurve {
public:
    LevelsCurve(bool midtones, double exponent, double low_clip, double high_clip);

    // The rescale, from the extremes of the finite values the curve will be given (all
    // channels together). Data left constant, which has no range to rescale, comes out black.
    void rescale_from(const ValueRange& range);
    // n float32 values in place; scratch is the caller's, reused from row to row.
    void apply(float* values, int n, cv::Mat& scratch) const;
    bool midtones() const { return _midtones; }
    bool clips() const { return _low_clip > -HUGE_VAL || _high_clip < HUGE_VAL; }
    bool black() const { return _black; }

private:
    double adjusted(double v) const;

    bool _midtones;
    double _exponent;
    double _low_clip;
    double _high_clip;
    double _low = 0;
    double _scale = 1;
    bool _black = false;
};

class Levels : public ImageProcessor {
public:
    // Shared with the processing panel, which changes the values in place.
    struct Parameters {
        std::shared_ptr<SwitchParameter> active;   // on
        std::shared_ptr<RangeParameter> black;     // 0, 0 … 65535
        std::shared_ptr<RangeParameter> midtones;  // "mids": 1, 0 … 2
        std::shared_ptr<RangeParameter> white;     // 65535, 0 … 65535
        ParameterList all() const { return {active, black, midtones, white}; }
    };

    Levels();
    const Parameters& parameters() const { return _parameters; }

    // The curve the parameters make now (before its rescale), or nothing when the stage is off
    // or every parameter is at its default, so that the image is left as it is.
    std::optional<LevelsCurve> curve() const;

    // The same image, changed in place (float32) when a parameter is off its default. Negative
    // values (a stack without autostretch) follow the midtones curve mirrored through 0, so the
    // order of all values is kept. Data left constant by the clipping, which has no range to
    // rescale, comes out black.
    ImagePtr process_image(const QueueItem& item) override;

private:
    const Parameters _parameters;
};

}  // namespace nightloom
