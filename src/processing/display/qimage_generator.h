#pragma once
// Makes the screen image of the result: 8 bits per channel, its own pixels.

#include "workers/pipeline.h"

#include <QImage>

namespace nightloom {

class DynamicData;

// Both publish into the given live data, which outlives the stage.
class QImageGenerator : public ImageProcessor {
public:
    explicit QImageGenerator(DynamicData& live_data) : _live_data(live_data) {}

    // Given a result in the output layout: replaces the live data's screen image by a new one
    // and returns the image unchanged.
    ImagePtr process_image(const QueueItem& item) override;

private:
    DynamicData& _live_data;
};

// The same for the newest frame shown in place of the stack: replaces the live data's
// last-frame image.
class LastFrameImageGenerator : public ImageProcessor {
public:
    explicit LastFrameImageGenerator(DynamicData& live_data) : _live_data(live_data) {}

    ImagePtr process_image(const QueueItem& item) override;

private:
    DynamicData& _live_data;
};

// 32-bit RGB image of a grey (rows, cols) or colour-last (rows, cols, 3) uint16 result, 65535
// giving 255 (each sample divided by 257, fractions dropped); grey fills all three channels.
QImage make_screen_image(const Image& result);

}  // namespace nightloom
