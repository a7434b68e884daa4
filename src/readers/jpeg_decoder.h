#pragma once
// JPEG frames through libjpeg itself rather than OpenCV's decoder, which takes corrupt data for
// a warning and fills what is missing with grey: here any sign of damage in the pixel data
// fails the read.

#include "disk_image_reader.h"

#include <QByteArray>

#include <opencv2/core.hpp>

#include <cstdint>

namespace nightloom {

// Rows x columns for a grey image, rows x columns x 3 in R, G, B order for a colour one, 8-bit.
// Throws ReadError for corrupt data, a scan that stops short, a header that claims more pixels
// than the file can hold, or a frame or decoder that would not fit the budget.
cv::Mat decode_jpeg(const QByteArray& bytes, const MemoryBudget& budget);

}  // namespace nightloom
