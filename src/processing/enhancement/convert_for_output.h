#pragma once
// Gives the enhanced result its output layout: colour last, unsigned 16-bit.

#include "workers/pipeline.h"

#include <cstdint>

namespace nightloom {

class ConvertForOutput : public ImageProcessor {
public:
    // The same image, its data now grey (rows, cols) or colour (rows, cols, 3), uint16: values
    // clipped to 0 … 65535 with fractions dropped; NaN becomes 0.
    ImagePtr process_image(const QueueItem& item) override;
};

// One row of 1 or 3 float32 channels converted as ConvertForOutput does, interleaved into out.
void to_sixteen_bits(const float* const* channels, int channel_count, int cols, std::uint16_t* out);

}  // namespace nightloom
