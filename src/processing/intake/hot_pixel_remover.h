#pragma once
// Replaces isolated over-bright pixels of a grey frame or a raw mosaic by the mean of their
// same-colour neighbours.

#include "processing/intake/intake_settings.h"
#include "workers/pipeline.h"

namespace nightloom {

class HotPixelRemover : public ImageProcessor {
public:
    explicit HotPixelRemover(IntakeSettings settings) : _settings(std::move(settings)) {}
    ImagePtr process_image(const QueueItem& item) override;

private:
    const IntakeSettings _settings;
};

// How the photosites of a frame are laid out: a grey frame's neighbours are adjacent, a colour
// mosaic's same-colour ones two photosites apart.
enum class Layout { grey, mosaic };

// The pixels whose value exceeds twice the mean of their (up to 8) same-colour neighbours, and
// whose adjacent pixels do not rise with them as a star's do, take that mean, truncated to the
// element type. Two-dimensional data of any element type; a new array.
cv::Mat remove_hot_pixels(const cv::Mat& data, Layout layout = Layout::grey);

}  // namespace nightloom
