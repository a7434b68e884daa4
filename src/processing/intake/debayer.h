#pragma once
// Turns a raw colour-filter mosaic into red, green and blue planes (colour last).

#include "processing/intake/intake_settings.h"
#include "workers/pipeline.h"

#include <optional>

namespace nightloom {

// How the missing colours of each photosite are estimated: OpenCV's bilinear interpolation
// (fast), or gradient-corrected (Malvar-He-Cutler: sharper stars, the same flux and colour).
// Either gives the layout the stacker works in: 32-bit floats in the mosaic's units, colour
// first (3, rows, columns).
enum class Demosaic { bilinear, gradient_corrected };

class Debayer : public ImageProcessor {
public:
    explicit Debayer(IntakeSettings settings, Demosaic method = Demosaic::bilinear)
        : _settings(std::move(settings)), _method(method) {}
    ImagePtr process_image(const QueueItem& item) override;

private:
    const IntakeSettings _settings;
    Demosaic _method;
};

// Whether the debayer stage will turn this image into colour planes: it carries a pattern of its
// own, or one is forced (anything but AUTO).
bool will_be_debayered(const Image& image, const QString& forced_pattern);

// OpenCV's demosaicing code for a four-letter pattern: chosen by its fourth and third letters.
std::optional<int> debayer_conversion_for(const QString& pattern);

}  // namespace nightloom
