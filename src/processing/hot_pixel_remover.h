#pragma once
// Replaces isolated over-bright pixels of a grey frame or a raw mosaic by their neighbours' mean.

#include "processing/pipeline.h"

namespace nightloom {

class HotPixelRemover : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem& item) override;
};

// The pixels whose value exceeds twice the mean of their (up to 8) neighbours take that mean,
// truncated to the element type. Two-dimensional data of any element type; a new array.
cv::Mat remove_hot_pixels(const cv::Mat& data);

}  // namespace nightloom
