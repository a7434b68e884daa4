#pragma once
// First stage of the post-process chain: removes the sky gradient and colour cast that light
// pollution, the moon and vignetting leave in the linear stack, so that the autostretch spends
// its range on the sky and the objects instead of the gradient.

#include "workers/pipeline.h"

namespace nightloom {

class BackgroundExtraction : public ImageProcessor {
public:
    // Shared with the processing panel, which changes the values in place; their defaults are
    // taken from the settings.
    struct Parameters {
        std::shared_ptr<SwitchParameter> active;
        std::shared_ptr<ListParameter> degree;  // the surface's polynomial degree, "1" … "4"
        ParameterList all() const { return {active, degree}; }
    };

    BackgroundExtraction();
    const Parameters& parameters() const { return _parameters; }

    // Active: a new float32 image holding the stack minus its fitted sky plus a neutral
    // pedestal (the given one is left as it is). Inactive, or when the sky cannot be sampled:
    // the given image itself.
    ImagePtr process_image(const QueueItem& item) override;

private:
    const Parameters _parameters;
};

}  // namespace nightloom
