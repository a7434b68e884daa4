#pragma once
// The web image's small twin, web_image_preview.jpg beside web_image.jpg: a phone that shows
// the whole picture on its small screen loads this one (a tenth of the bytes of a large
// camera's picture) at every update, and the full picture only when the user zooms in.

#include "image_writer.h"

#include <opencv2/core.hpp>

#include <QString>

namespace nightloom {

// Longest side of the small picture, in pixels: as sharp as the whole picture can be on a
// phone's or a laptop's screen.
constexpr int WEB_PREVIEW_LONGEST_SIDE = 1280;

// The preview's path when path is the web image's ("…/web_image.jpg"), else a null text.
QString web_preview_path_for(const QString& path);

// image (output layout) shrunk to WEB_PREVIEW_LONGEST_SIDE, or as it is when smaller, encoded as
// a JPEG.
EncodedImage encode_web_preview(const Image& image);

}  // namespace nightloom
