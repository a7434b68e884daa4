#pragma once
// Subtracts the master dark chosen in the preferences; the path is read for every frame, the
// file again only when it changed.

#include "processing/master_file.h"
#include "processing/pipeline.h"

#include <opencv2/core.hpp>

namespace nightloom {

class RemoveDark : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem& item) override;

private:
    MasterFile _master;
};

// The dark's values mapped linearly from its element type's allowed range onto the frame's
// (integers: the type's limits; floating point: 0 to 1), clipped, then converted to the
// frame's type with fractions truncated. Throws ProcessingError for types without a range.
cv::Mat conform_dark(const cv::Mat& dark, int frame_depth);

// frame - dark where the frame is brighter, 0 elsewhere: never negative, never wrapped.
cv::Mat subtract_dark(const cv::Mat& frame, const cv::Mat& dark);

}  // namespace nightloom
