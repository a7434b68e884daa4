#pragma once
// One file on disk to an Image: FITS, JPEG/PNG/TIFF or camera RAW, chosen by extension.
// A file that cannot be read never raises: the failure is reported to the user and nothing
// comes back.

#include "model/image.h"

#include <QString>

#include <cstdint>

namespace nightloom {

inline constexpr const char* STREAMS_INPUT_LOGGER = "nightloom.streams.input";

// What one frame may take in memory. A frame is refused before it is decoded when it is larger
// than any camera frame, or when its working set does not fit: its decoded pixels plus what the
// processing chain makes of each pixel afterwards (its float copies), as the caller knows it.
struct MemoryBudget {
    std::int64_t bytes = -1;                  // what the frame may take; the memory available now when negative
    double colour_chain_bytes_per_pixel = 0;  // a colour or mosaic frame, once read
    double grey_chain_bytes_per_pixel = 0;    // a grey frame, once read
};

// The image read from path with its origin stamped, or nothing after the error was reported.
ImagePtr read_disk_image(const QString& path, const MemoryBudget& budget = {});

struct ReadAttempt {
    ImagePtr image;
    bool incomplete = false;  // the file stops short of its own end: it may still be being written
    QString error;            // why no image came, as the user would be told
};

// As read_disk_image, but a failure is left to the caller to report (with _report_fs_error),
// so that an incomplete file can be tried again later. The success message is sent.
ReadAttempt try_read_disk_image(const QString& path, const MemoryBudget& budget = {});

// Sets image.exposure_time from the EXIF ExposureTime tag of the file, when it has one.
void extract_exifs(Image& image, const QString& image_path);
// The same from a whole image file already in memory (JPEG, PNG, TIFF); a JPEG's pixels are
// also turned upright by its EXIF orientation.
void extract_exifs(Image& image, const QByteArray& file_bytes);

// True when the extension of the file name is one of a format the readers decode: FITS, JPEG,
// PNG, TIFF or a camera RAW format. Sidecar files (notes, thumbnails databases, other
// programs' formats) are not.
bool is_image_file_name(const QString& path);

// Absolute path with symbolic links resolved, for files that exist or not.
QString resolved_path(const QString& path);

// Sends "Error reading from file {} : {}" for the resolved path.
void _report_fs_error(const QString& path, const QString& error);

}  // namespace nightloom
