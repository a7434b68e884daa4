#pragma once
// The readers behind read_disk_image. Each one throws ReadError with the text the user sees;
// read_disk_image turns it into the error message.

#include "disk_image_reader.h"

#include "model/image.h"

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace nightloom {

class ReadError : public std::runtime_error {
public:
    explicit ReadError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The file stops short of what its own structure announces: most likely still being written.
class IncompleteFileError : public ReadError {
public:
    using ReadError::ReadError;
};

// Refuses, before anything is decoded, an image larger than any camera frame or whose working
// set does not fit the budget. channels counts the samples of one pixel as the decoder delivers
// them; colour tells whether the frame becomes a colour one (a colour image or a mosaic).
void check_decoded_size(std::int64_t columns, std::int64_t rows, std::int64_t channels, std::int64_t bytes_per_sample,
                        const MemoryBudget& budget, bool colour);
// Refuses a file that could not even be held in memory.
void check_file_size(std::int64_t file_bytes, const MemoryBudget& budget);

enum class ImageFileKind { fits, standard, raw };

// By the lower-cased extension of the last path component; RAW for anything unknown.
ImageFileKind image_file_kind(const QString& path);

// All take the resolved path and the memory budget; they throw ReadError, or
// IncompleteFileError for a file that stops short.
ImagePtr _read_fit_image(const QString& path, const MemoryBudget& budget = {});
ImagePtr _read_standard_image(const QString& path, const MemoryBudget& budget = {});
ImagePtr _read_raw_image(const QString& path, const MemoryBudget& budget = {});

// "RGGB" out of the colour indices of a filter tile and LibRaw's colour letters ("RGBG").
// Throws ReadError when an index has no letter or the counts differ.
QString bayer_pattern_text(const std::vector<int>& indices, const QString& description);

}  // namespace nightloom
