#pragma once
// Publishes the histograms that the main window draws.

#include "workers/pipeline.h"

namespace nightloom {

class DynamicData;

class HistogramComputer : public ImageProcessor {
public:
    static constexpr int BIN_COUNT = 512;

    // Publishes into the given live data, which outlives the stage.
    explicit HistogramComputer(DynamicData& live_data) : _live_data(live_data) {}

    // Given a result in the output layout: replaces the live data's histogram container by a
    // new one and returns the image unchanged.
    ImagePtr process_image(const QueueItem& item) override;

private:
    DynamicData& _live_data;
};

}  // namespace nightloom
