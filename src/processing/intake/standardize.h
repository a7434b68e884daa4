#pragma once
// Last pre-process stage: the one layout that stacking and post-processing expect, grey
// (rows, cols) or colour first (3, rows, cols), 32-bit floats with the source's values.

#include "workers/pipeline.h"

#include <opencv2/core.hpp>

namespace nightloom {

class Standardize : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem& item) override;
};

// Colour-last (rows, cols, 3) data as colour-first float32 planes in one parallel pass.
cv::Mat colour_last_to_float_planes(const cv::Mat& colour_last);

}  // namespace nightloom
