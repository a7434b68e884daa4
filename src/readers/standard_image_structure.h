#pragma once
// The structure of a JPEG, PNG or TIFF file, read from its bytes before any pixel is decoded:
// the image size its header announces, and whether the file reaches its own end. The decoders
// fill a cut-off image with grey and call it a success; these checks tell such a file apart.

#include <QByteArray>

#include <cstdint>

namespace nightloom {

struct DecodedGeometry {
    std::int64_t columns = 0;
    std::int64_t rows = 0;
    std::int64_t channels = 1;  // samples per pixel as the decoder delivers them, at most
    std::int64_t bytes_per_sample = 1;
    bool is_jpeg = false;
    bool is_tiff = false;
};

// Recognises the format by its signature. Throws IncompleteFileError when the bytes stop
// before the format's end (JPEG end-of-image marker, PNG IEND chunk, TIFF directory and
// strips), ReadError when they are no JPEG, PNG or TIFF file or their structure is broken.
DecodedGeometry standard_image_geometry(const QByteArray& bytes);

// Throws IncompleteFileError when a file of file_size bytes, whose start is head, begins as a
// TIFF file (as most camera RAW formats do) whose first image directory lies beyond its end.
// Anything else passes.
void check_tiff_directory_present(const QByteArray& head, std::int64_t file_size);

}  // namespace nightloom
