#pragma once
// Image files written by the tests themselves: FITS through cfitsio, a minimal DNG (TIFF with
// a colour-filter array and EXIF) that LibRaw reads, and whatever else the suites need.

#include <opencv2/core.hpp>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fixtures {

struct FitsKeywords {
    std::optional<std::string> bayer_pattern = std::nullopt;
    std::optional<double> exposure_time = std::nullopt;
    // Written as BSCALE (with BZERO 0) on an integer image, so that readers must scale.
    std::optional<double> bscale = std::nullopt;
    // Further cards, written as given: "ROWORDER", "'BOTTOM-UP'" or "XBAYROFF", "1".
    std::vector<std::pair<std::string, std::string>> cards = {};
};

// data: a 2-D frame (rows, cols) or a 3-D cube (planes, rows, cols); bitpix: a cfitsio image
// type (BYTE_IMG, USHORT_IMG, ULONG_IMG, ...), the data converted by cfitsio on writing.
void write_fits(const QString& path, const cv::Mat& data, int bitpix, const FitsKeywords& keywords = {});

// An empty primary HDU and the image in a tile-compressed extension carrying the keywords;
// compression: a cfitsio algorithm code (RICE_1, GZIP_1, HCOMPRESS_1, PLIO_1, ...).
void write_compressed_fits(const QString& path, const cv::Mat& data, const FitsKeywords& keywords = {},
                           int compression = 11);

// The bytes of a FITS file with the value of the first card named key replaced.
QByteArray with_fits_card(QByteArray bytes, const QByteArray& key, const QByteArray& value);
// The first card of keyword key replaced whole by card, padded to 80 characters.
QByteArray with_fits_card_text(QByteArray bytes, const QByteArray& key, const QByteArray& card);

// A valid FITS file whose only extension is a binary table.
void write_fits_without_image(const QString& path);

// One 2880-byte header block claiming an image of the given size, and no data.
void write_fits_header_only(const QString& path, long long columns, long long rows, int bitpix = 16);

struct DngLayout {
    cv::Mat sensor;                              // uint16 raw frame, margins included
    std::vector<unsigned char> cfa{0, 1, 1, 2};  // 2x2 pattern, 0 red 1 green 2 blue, relative to the active area
    std::optional<std::pair<unsigned, unsigned>> exposure_time = std::nullopt;  // EXIF rational
    bool exposure_time_in_ifd0 = false;                  // instead of the EXIF IFD, as some writers do
    std::optional<cv::Rect> active_area = std::nullopt;  // the visible part of the sensor
};

// A minimal uncompressed DNG.
void write_dng(const QString& path, const DngLayout& dng);

struct TiffLayout {
    int compression = 1;  // a libtiff COMPRESSION_ code: 1 none, 5 LZW, 8 deflate
    bool planar = false;  // plane after plane rather than pixel after pixel
    int rows_per_strip = 2;
    int tile_size = 0;  // tiles of that many pixels square instead of strips
};

// image: 8 or 16-bit unsigned, 1 or 3 channels (RGB order); written through libtiff, little-endian.
void write_tiff(const QString& path, const cv::Mat& image, const TiffLayout& layout = {});

// The bytes of a little-endian TIFF file with the value of a SHORT tag of its first directory
// replaced.
QByteArray with_tiff_tag(QByteArray bytes, int tag, int value);

struct PngLayout {
    int colour_type = 3;  // 0 grey, 2 colour, 3 palette, 4 grey and alpha, 6 colour and alpha
    int depth = 8;
    std::vector<unsigned char> palette = {};         // red, green, blue of each colour
    std::optional<int> claimed_rows = std::nullopt;  // the height the header gives, if not the true one
};

// A PNG file written by hand, so that its header and palette can say what the data does not:
// rows holds each row's samples as stored (indices for a palette image), unfiltered.
QByteArray png_bytes(const std::vector<QByteArray>& rows, int columns, const PngLayout& layout);

// Adds the EXIF ExposureTime tag (numerator / denominator seconds) to a JPEG, PNG or TIFF file.
void add_exif_exposure_time(const QString& path, int numerator, int denominator);
void add_exif_orientation(const QString& path, int orientation);

void write_bytes(const QString& path, const QByteArray& bytes);
QByteArray read_bytes(const QString& path);

// rows x cols single-channel array of the depth whose element i is first + i * step.
cv::Mat ramp(int rows, int cols, int depth, double first = 0, double step = 1);

}  // namespace fixtures
