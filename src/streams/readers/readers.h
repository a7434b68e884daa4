#pragma once
// The readers behind read_disk_image. Each one throws ReadError with the text the user sees;
// read_disk_image turns it into the error message.

#include "model/image.h"

#include <QString>

#include <stdexcept>
#include <vector>

namespace nightloom {

class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

enum class ImageFileKind { fits, standard, raw };

// By the lower-cased extension of the last path component; RAW for anything unknown.
ImageFileKind image_file_kind(const QString& path);

// All take the resolved path.
ImagePtr _read_fit_image(const QString& path);
ImagePtr _read_standard_image(const QString& path);
ImagePtr _read_raw_image(const QString& path);

// "RGGB" out of the colour indices of a filter tile and LibRaw's colour letters ("RGBG").
// Throws ReadError when an index has no letter or the counts differ.
QString bayer_pattern_text(const std::vector<int>& indices, const QString& description);

}  // namespace nightloom
