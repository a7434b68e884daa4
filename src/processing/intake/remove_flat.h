#pragma once
// Divides by the master flat chosen in the preferences; the path is read for every frame, the
// file again only when it changed.

#include "processing/intake/intake_settings.h"
#include "processing/intake/master_file.h"
#include "workers/pipeline.h"

#include <opencv2/core.hpp>

namespace nightloom {

class RemoveFlat : public ImageProcessor {
public:
    explicit RemoveFlat(IntakeSettings settings) : _settings(std::move(settings)) {}
    ImagePtr process_image(const QueueItem& item) override;

private:
    const IntakeSettings _settings;
    MasterFile _master;
};

// frame / (flat / flat_maximum), a normalised 0 counting as 1, clipped to 0..65535 and
// truncated to uint16; values that are not numbers give 0. flat_maximum must be above 0.
cv::Mat divide_by_flat(const cv::Mat& frame, const cv::Mat& flat, double flat_maximum);

}  // namespace nightloom
