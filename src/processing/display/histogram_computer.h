#pragma once
// Publishes the histograms that the main window draws.

#include "workers/pipeline.h"

namespace nightloom {

class HistogramComputer : public ImageProcessor {
public:
    static constexpr int BIN_COUNT = 512;

    // Given a result in the output layout: replaces DYNAMIC_DATA's histogram container by a new
    // one and returns the image unchanged.
    ImagePtr process_image(const QueueItem& item) override;
};

}  // namespace nightloom
