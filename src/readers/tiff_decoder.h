#pragma once
// TIFF frames through libtiff itself rather than OpenCV's decoder, which reads 8-bit files
// through libtiff's RGBA interface with errors ignored (a strip that fails to decode stays
// black, a Compression tag that lies over raw data gives an all-black "image") and mixes the
// planes of a 16-bit file stored plane by plane. Here every strip or tile must decode whole.

#include <QByteArray>

#include <opencv2/core.hpp>

namespace nightloom {

// Rows x columns for a grey image, rows x columns x 3 in R, G, B order for a colour one (alpha
// and other extra samples dropped), with the stored depth: 8 or 16-bit unsigned, 32 or 64-bit
// floating point; images of other layouts of at most 8 bits (palette, 1-bit, CMYK...) as 8-bit
// RGB or grey. Pixels as stored, whatever the Orientation tag says. Throws ReadError for a
// strip or tile that does not decode, or a layout it cannot deliver.
cv::Mat decode_tiff(const QByteArray& bytes);

}  // namespace nightloom
