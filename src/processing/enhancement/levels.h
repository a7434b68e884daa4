#pragma once
// Midtones curve, black and white clipping and a rescale onto the full 16-bit range, as the
// user sets them in the processing panel.

#include "workers/pipeline.h"

namespace nightloom {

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

    // The same image, changed in place (float32) when a parameter is off its default. Negative
    // values (a stack without autostretch) follow the midtones curve mirrored through 0, so the
    // order of all values is kept. Data left constant by the clipping, which has no range to
    // rescale, comes out black.
    ImagePtr process_image(const QueueItem& item) override;

private:
    const Parameters _parameters;
};

}  // namespace nightloom
