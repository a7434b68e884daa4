#pragma once
// Turns a raw colour-filter mosaic into red, green and blue planes (colour last).

#include "processing/pipeline.h"

#include <optional>

namespace nightloom {

class Debayer : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem& item) override;
};

// OpenCV's demosaicing code for a four-letter pattern: chosen by its fourth and third letters.
std::optional<int> debayer_conversion_for(const QString& pattern);

}  // namespace nightloom
