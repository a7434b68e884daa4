#pragma once
// The master's file: 32-bit float FITS whose header says what it is and how it was made.

#include "calibration/frame_facts.h"

#include <opencv2/core.hpp>

namespace nightloom {

// pixels: planes * height rows of width floats, in the frames' own row order. Written through
// a temporary file renamed into place; throws CalibrationError with cfitsio's reason.
void write_master_fits(const cv::Mat& pixels, const FrameFacts& facts, const std::optional<QDateTime>& last_end,
                       const QString& path);

}  // namespace nightloom
