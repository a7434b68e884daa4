#pragma once
// Turns a raw colour-filter mosaic into red, green and blue planes (colour last).

#include "processing/pipeline.h"

#include <optional>

namespace nightloom {

// OpenCV's demosaicing methods that take 8 and 16-bit mosaics: bilinear, or edge-aware
// (interpolating along edges rather than across them: sharper stars, fewer colour fringes).
enum class Demosaic { bilinear, edge_aware };

class Debayer : public ImageProcessor {
public:
    explicit Debayer(Demosaic method = Demosaic::bilinear) : _method(method) {}
    ImagePtr process_image(const QueueItem& item) override;

private:
    Demosaic _method;
};

// Whether the debayer stage will turn this image into colour planes: it carries a pattern of its
// own, or one is forced in the preferences.
bool will_be_debayered(const Image& image);

// OpenCV's demosaicing code for a four-letter pattern: chosen by its fourth and third letters.
std::optional<int> debayer_conversion_for(const QString& pattern, Demosaic method = Demosaic::bilinear);

}  // namespace nightloom
