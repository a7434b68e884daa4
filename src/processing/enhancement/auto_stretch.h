#pragma once
// First stage of the post-process chain: copies the stack result and brightens each channel
// so that its sky background lands at the chosen strength.

#include "processing/enhancement/stretch.h"
#include "workers/pipeline.h"

#include <optional>

namespace nightloom {

class AutoStretch : public ImageProcessor {
public:
    // Shared with the processing panel, which changes the values in place.
    struct Parameters {
        std::shared_ptr<SwitchParameter> active;   // on
        std::shared_ptr<RangeParameter> strength;  // 0.18, 0 … 1
        ParameterList all() const { return {active, strength}; }
    };

    AutoStretch();
    const Parameters& parameters() const { return _parameters; }

    // The stretch of each of the planes (float32, one image's channels) as the parameters make
    // it now, each onto 0 … 65535; nothing when the stage is off.
    std::optional<std::vector<StretchKernel>> kernels(const std::vector<cv::Mat>& planes) const;

    // A new image that shares nothing with the given one: stretched (float32, 0 … 65535, same
    // layout) when active, else an exact copy.
    ImagePtr process_image(const QueueItem& item) override;

private:
    void log_parameters() const;

    const Parameters _parameters;
};

// Channels of a grey (rows, cols) or colour-first (3, rows, cols) array as 2-D views; throws
// ProcessingError for a colour-last one, and std::logic_error when data does not fit axis.
std::vector<cv::Mat> channel_planes(const cv::Mat& data, ColourAxis axis);

}  // namespace nightloom
