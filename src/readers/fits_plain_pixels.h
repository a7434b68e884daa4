#pragma once
// The common camera frame, pixels stored as they are meant but for FITS's big-endian byte order,
// read and turned in parallel stripes: cfitsio reads and converts element by element in one
// thread, the longest serial step of a frame's way in.

#include <fitsio.h>

#include <QString>

#include <opencv2/core.hpp>

namespace nightloom {

// When the current image of file is uncompressed and unscaled (BSCALE 1, BZERO 0, or 32768 for
// unsigned 16-bit data) and data (allocated, continuous, of the image's element count) has the
// depth that cfitsio would give it: fills data from the file at path and returns true. Returns
// false, data untouched or partly written, whenever cfitsio has to read it instead.
bool read_plain_pixels(fitsfile* file, const QString& path, cv::Mat& data);

}  // namespace nightloom
