#pragma once
// Makes the screen image of the result: 8 bits per channel, its own pixels.

#include "workers/pipeline.h"

#include <QImage>

namespace nightloom {

class QImageGenerator : public ImageProcessor {
public:
    // Given a result in the output layout: replaces DYNAMIC_DATA's screen image by a new one and
    // returns the image unchanged.
    ImagePtr process_image(const QueueItem& item) override;
};

// The same for the newest frame shown in place of the stack: replaces DYNAMIC_DATA's last-frame
// image.
class LastFrameImageGenerator : public ImageProcessor {
public:
    ImagePtr process_image(const QueueItem& item) override;
};

// 32-bit RGB image of a grey (rows, cols) or colour (rows, cols, 3) uint16 array, 65535 giving
// 255 (each sample divided by 257, fractions dropped); grey fills all three channels.
QImage make_screen_image(const cv::Mat& data);

}  // namespace nightloom
