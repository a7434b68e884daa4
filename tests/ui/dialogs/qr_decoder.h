#pragma once
// Reads a QR code back from a picture as a phone would, with OpenCV's WeChat decoder.

#include <QImage>

#include <string>

// The text of the one code found in the picture, or an empty text.
std::string decode_qr_code(const QImage& picture);
