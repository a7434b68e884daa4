#pragma once
// Writes simulated frames the way capture software does: the file is written under a name that
// the scanner ignores ("tmp" + final name, in the same folder) and renamed into place once
// complete, so that a watcher never sees a half-written frame.
//
// File formats:
//   fits       16-bit grey, BITPIX 16 with BZERO 32768 (unsigned samples), EXPTIME in seconds
//   fits-rggb  the same holding a raw RGGB mosaic, with BAYERPAT = 'RGGB'
//   png, tiff  16-bit colour
//   jpg        8-bit colour, gamma-encoded (1/2.2) like a camera JPEG so that the faint sky
//              keeps its noise instead of being crushed to a few levels
// PNG, TIFF and JPG have no standard place for the exposure time: they carry none.

#include "cli/simulator/star_field.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

namespace nightloom::simulator {

enum class FrameFormat { Fits, FitsRggb, Png, Tiff, Jpg };

// The format named on the command line ("fits", "fits-rggb", "png", "tiff", "jpg").
std::optional<FrameFormat> frame_format_named(const QString& name);

FrameLayout layout_of(FrameFormat format);

// File-name extension with its dot, such as ".fits".
QString extension_of(FrameFormat format);

// What a camera's driver writes into a FITS header beside the exposure, when it is simulated.
struct CaptureCards {
    QString image_type;      // IMAGETYP
    double temperature = 0;  // CCD-TEMP
    double gain = 0;         // GAIN
    QDateTime start;         // DATE-OBS, UTC
    QString filter;          // FILTER; none when empty
};

// What a capture program writes of the target and the optics, when it is simulated.
struct TargetCards {
    QString object;  // OBJECT; empty: none
    // RA and DEC in degrees, as mount drivers write them.
    std::optional<std::pair<double, double>> pointing = std::nullopt;
    double pixel_size_um = 0;    // XPIXSZ; 0: none
    double focal_length_mm = 0;  // FOCALLEN; 0: none
};

// Writes a frame rendered in layout_of(format) to path (through its temporary name), a FITS
// frame with the cards given. Throws NightloomException saying what failed; no temporary file
// is left behind.
void write_frame(const cv::Mat& frame, FrameFormat format, double exposure_time, const QString& path,
                 const std::optional<CaptureCards>& cards = std::nullopt, const TargetCards& target = {});

}  // namespace nightloom::simulator
