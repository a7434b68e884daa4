#pragma once
// Gives the enhanced result its output layout: colour last, unsigned 16-bit.

#include "workers/pipeline.h"

namespace nightloom {

class ConvertForOutput : public ImageProcessor {
public:
    // The same image, its data now grey (rows, cols) or colour (rows, cols, 3), uint16: values
    // clipped to 0 … 65535 with fractions dropped; NaN becomes 0.
    ImagePtr process_image(const QueueItem& item) override;
};

}  // namespace nightloom
