#pragma once
// Image files of a result in the output layout (grey: rows by columns; colour: rows by columns
// by 3 in red, green, blue order; uint16). Each file is written under a temporary name in its
// own folder and renamed into place, so no reader ever sees half a file.

#include "model/image.h"

#include <opencv2/core.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace nightloom {

struct WriteOutcome {
    bool success;
    QString details;  // why it failed: the system's reason for a file that could not be written
};

// An image file's bytes, encoded in memory; when the outcome is a failure, why.
struct EncodedImage {
    std::vector<std::uint8_t> bytes;
    WriteOutcome outcome{true, QString()};
};

// image (output layout) encoded in the format that destination's exact, case-sensitive ending (".tiff", ".png",
// ".jpg") picks. Every format holds three channels (grey repeated) in OpenCV's blue-green-red
// order. TIFF: 16-bit, writer defaults. PNG: 16-bit, compression 9. JPEG: 8-bit (sample / 257,
// fractions dropped), quality 85.
EncodedImage encode_image_file(const Image& image, const QString& destination);

// Writes encoded bytes as destination through the temporary file; an existing file of that
// name is replaced.
WriteOutcome write_encoded_file(const std::vector<std::uint8_t>& bytes, const QString& destination);

// The JPEG writer's samples: 8-bit blue, green, red, each 16-bit sample divided by 257 with the
// fraction dropped (65535 gives 255, 256 gives 0); grey repeated in the three channels. samples:
// uint16 of one channel, or of three interleaved (what Image::as_channels gives).
cv::Mat _jpeg_samples(const cv::Mat& samples);

// "NTQ" + the destination's file name, in the destination's folder.
QString temporary_path_for(const QString& destination);

// Removes the temporary files that an interrupted write of an image named after one of these
// base names left in folder; gives how many it removed.
int remove_temporary_files(const QString& folder, const QStringList& base_names);

// encode_image_file, then write_encoded_file.
WriteOutcome write_image_file(const Image& image, const QString& destination);

// Renames a completely written temporary file onto the destination, replacing any file of that
// name; on failure the temporary file is removed.
WriteOutcome move_into_place(const QString& temporary, const QString& destination);

}  // namespace nightloom
