#pragma once
// PNG frames through libpng itself rather than OpenCV's decoder, which lets libpng's
// recoverable errors pass as warnings: a header that claims fewer rows than the data holds
// ("extra compressed data") gives the top of the image only, and palette indices beyond the
// palette give colours that were never stored. Here both fail the read.

#include <QByteArray>

#include <opencv2/core.hpp>

namespace nightloom {

// Rows x columns for a grey image, rows x columns x 3 in R, G, B order for a colour or palette
// one (alpha and transparency dropped), 8 or 16-bit unsigned as stored (grey of 1, 2 or 4 bits
// as 8-bit levels). Throws ReadError for a broken file.
cv::Mat decode_png(const QByteArray& bytes);

}  // namespace nightloom
