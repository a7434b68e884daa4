#pragma once
// One file on disk to an Image: FITS, JPEG/PNG/TIFF or camera RAW, chosen by extension.
// A file that cannot be read never raises: the failure is reported to the user and nothing
// comes back.

#include "model/image.h"

#include <QString>

namespace nightloom {

inline constexpr const char* STREAMS_INPUT_LOGGER = "nightloom.streams.input";

// The image read from path with its origin stamped, or nothing after the error was reported.
ImagePtr read_disk_image(const QString& path);

// Sets image.exposure_time from the EXIF ExposureTime tag of the file, when it has one.
void extract_exifs(Image& image, const QString& image_path);

// Absolute path with symbolic links resolved, for files that exist or not.
QString resolved_path(const QString& path);

// Sends "Error reading from file {} : {}" for the resolved path.
void _report_fs_error(const QString& path, const QString& error);

}  // namespace nightloom
