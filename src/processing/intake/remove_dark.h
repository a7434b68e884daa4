#pragma once
// Subtracts the master dark chosen in the preferences; the path is read for every frame, the
// file again only when it changed.

#include "processing/intake/intake_settings.h"
#include "processing/intake/master_file.h"
#include "workers/pipeline.h"

#include <opencv2/core.hpp>

#include <optional>

namespace nightloom {

class RemoveDark : public ImageProcessor {
public:
    explicit RemoveDark(IntakeSettings settings) : _settings(std::move(settings)) {}
    ImagePtr process_image(const QueueItem& item) override;

private:
    // The dark in the frames' type, kept while the master file and the frames' type stay: both
    // the conversion and the scan for its scale cost a pass over the whole frame.
    struct ConformedDark {
        ImagePtr dark;
        int frame_depth = -1;
        std::optional<double> largest_beyond_unit_scale;
        cv::Mat data;
    };

    const IntakeSettings _settings;
    MasterFile _master;
    ConformedDark _conformed;
};

// How a dark of another element type than the frame's is read: on its type's own scale
// (integers: the type's limits; floating point: 0 to 1), or in ADU, as the frame's values are.
enum class DarkScale { element_type, adu };

// The largest finite value of a floating-point dark when it lies plainly beyond the 0 to 1
// scale (above 2); nothing for other darks.
std::optional<double> largest_beyond_unit_scale(const cv::Mat& dark);

// The dark's values mapped linearly from its scale onto the frame's allowed range, clipped to
// that range (non-numbers to its start), then converted to the frame's type with fractions
// truncated. Throws ProcessingError for types without a range.
cv::Mat conform_dark(const cv::Mat& dark, int frame_depth, DarkScale scale = DarkScale::element_type);

// frame - dark where the frame is brighter, 0 elsewhere: never negative, never wrapped.
cv::Mat subtract_dark(const cv::Mat& frame, const cv::Mat& dark);

}  // namespace nightloom
