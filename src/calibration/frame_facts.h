#pragma once
// What a calibration or light frame's FITS header tells of the conditions it was taken in:
// the figures a master must share with the frames it calibrates. Only the header is read.

#include <QDateTime>
#include <QString>

#include <optional>
#include <stdexcept>

namespace nightloom {

class CalibrationError : public std::runtime_error {
public:
    explicit CalibrationError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct FrameFacts {
    QString path;
    int width = 0;
    int height = 0;
    int planes = 1;         // 1 for grey and mosaic frames
    QString bayer_pattern;  // BAYERPAT as written, upper case; empty when none
    int x_binning = 1;
    int y_binning = 1;
    std::optional<double> gain;
    std::optional<double> offset;
    std::optional<double> exposure;     // seconds
    std::optional<double> temperature;  // the sensor's, degrees Celsius
    QString filter;
    QString instrument;
    QString image_type;  // IMAGETYP as written
    std::optional<QDateTime> observed;  // DATE-OBS, UTC
    // Cards that tell how the readers orient the pixels: a master keeps its frames' so that it
    // is read the same way round as they are.
    QString row_order;
    std::optional<int> bayer_x_offset;
    std::optional<int> bayer_y_offset;
    // Set on masters only.
    std::optional<int> combined;    // NCOMBINE
    std::optional<int> hot_pixels;  // HOTPIX

    QString size_text() const;  // "4144x2822"
};

// True for the extensions the FITS reader takes (.fits, .fit, .fts, any case).
bool is_fits_path(const QString& path);

// The header of the first image of a FITS file. Throws CalibrationError naming the file and
// cfitsio's reason when it cannot be read or holds no image.
FrameFacts read_frame_facts(const QString& path);

}  // namespace nightloom
