// Camera RAW files through LibRaw: the visible part of the sensor mosaic, untouched, with the
// colour-filter pattern of its top-left cell.

#include "readers.h"

#include "disk_image_reader.h"

#include "core/trace.h"

#include <libraw/libraw.h>

#include <QFile>
#include <QStringList>

#include <memory>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;

// LibRaw reports failure by return code; throwing here ends the read before a later step touches
// data that was never loaded.
void check(int code) {
    if (code != LIBRAW_SUCCESS) throw ReadError(QString::fromLatin1(libraw_strerror(code)));
}

// The colour indices of the smallest square tile that repeats over the visible area, row by
// row from its top-left cell. X-Trans sensors repeat every 6 cells, the others within 16.
std::vector<int> filter_tile_indices(LibRaw& raw) {
    // LibRaw marks X-Trans sensors with the filters value 9.
    const int grid = raw.imgdata.idata.filters == 9 ? 6 : 16;
    std::vector<int> colours(grid * grid);
    for (int row = 0; row < grid; ++row)
        for (int col = 0; col < grid; ++col) colours[row * grid + col] = raw.COLOR(row, col);
    // Sizes go upwards, so the first match is the smallest tile. With rows 0 1 0 1 and 3 2 3 2
    // alternating, size 1 fails at the second cell, size 2 fits, and the result is 0, 1, 3, 2.
    for (int tile = 1; tile <= grid; ++tile) {
        // Only a divisor can tile the grid evenly: 1, 2, 4, 8 and 16 for a grid of 16; 1, 2, 3 and
        // 6 for X-Trans.
        if (grid % tile != 0) continue;
        bool repeats = true;
        for (int row = 0; row < grid && repeats; ++row)
            for (int col = 0; col < grid && repeats; ++col)
                repeats = colours[row * grid + col] == colours[(row % tile) * grid + col % tile];
        if (!repeats) continue;
        std::vector<int> indices;
        for (int row = 0; row < tile; ++row)
            for (int col = 0; col < tile; ++col) indices.push_back(colours[row * grid + col]);
        return indices;
    }
    return colours;
}

QString indices_text(const std::vector<int>& indices) {
    QStringList texts;
    for (int index : indices) texts << QString::number(index);
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// One copy out of LibRaw's buffer: the raw frame cropped by its margins.
cv::Mat visible_mosaic(const LibRaw& raw) {
    const libraw_rawdata_t& raw_data = raw.imgdata.rawdata;
    const libraw_image_sizes_t& sizes = raw_data.sizes;
    // LibRaw leaves raw_image null when the file unpacks to several channels per pixel, which
    // leaves no mosaic to crop.
    if (!raw_data.raw_image) throw ReadError(QStringLiteral("no single-channel sensor mosaic in file"));
    // Tested before the crop so that bad margins reach the user as a ReadError and not as an
    // OpenCV exception. A height of 4000 below a top margin of 20 needs a raw height of at least
    // 4020.
    if (sizes.width == 0 || sizes.height == 0 || sizes.top_margin + sizes.height > sizes.raw_height ||
        sizes.left_margin + sizes.width > sizes.raw_width)
        throw ReadError(QStringLiteral("visible area %1 x %2 at (%3, %4) outside the sensor of %5 x %6")
                            .arg(sizes.width)
                            .arg(sizes.height)
                            .arg(sizes.left_margin)
                            .arg(sizes.top_margin)
                            .arg(sizes.raw_width)
                            .arg(sizes.raw_height));
    // This Mat only wraps LibRaw's buffer, with raw_pitch as the bytes per row. The clone below
    // gives the result its own pixels, which must outlive the LibRaw object.
    const cv::Mat sensor(sizes.raw_height, sizes.raw_width, CV_16U, raw_data.raw_image, sizes.raw_pitch);
    return sensor(cv::Rect(sizes.left_margin, sizes.top_margin, sizes.width, sizes.height)).clone();
}
}  // namespace

// Each index picks its letter by position: 0, 1, 3, 2 with "RGBG" gives "RGGB". The sizes must
// agree first, so the 36 cells of an X-Trans tile are refused against a four-letter description.
QString bayer_pattern_text(const std::vector<int>& indices, const QString& description) {
    if (static_cast<qsizetype>(indices.size()) != description.size())
        throw ReadError(QStringLiteral("colour filter pattern of %1 cells does not match colour description '%2'")
                            .arg(indices.size())
                            .arg(description));
    QString pattern;
    for (int index : indices) {
        if (index < 0 || index >= description.size())
            throw ReadError(QStringLiteral("colour index %1 has no letter in colour description '%2'")
                                .arg(index)
                                .arg(description));
        pattern += description.at(index);
    }
    return pattern;
}

ImagePtr _read_raw_image(const QString& path) {
    NL_TRACE(path);
    const NightloomLogAdapter logger(LOGGER_NAME);
    // LibRaw's state is large: keep it off the worker's stack.
    auto raw = std::make_unique<LibRaw>(0);
    // open_file must come first: it reads the metadata, and unpack then decodes the sensor data
    // that visible_mosaic crops.
    check(raw->open_file(QFile::encodeName(path).constData()));
    check(raw->unpack());

    const std::vector<int> indices = filter_tile_indices(*raw);
    const QString description = QString::fromLatin1(raw->imgdata.idata.cdesc);
    logger.debug(QStringLiteral("Bayer pattern indices = ") + indices_text(indices));
    logger.debug(QStringLiteral("Bayer pattern description = ") + description);
    // Worked out before the mosaic is copied, so a pattern without a text form costs no copy.
    const QString pattern = bayer_pattern_text(indices, description);
    logger.debug(QStringLiteral("Computed, FITS-compatible bayer pattern = ") + pattern);

    auto image = std::make_shared<Image>(visible_mosaic(*raw));
    image->bayer_pattern = pattern;
    // The image owns its pixels by now, so LibRaw's buffers are released before the EXIF step.
    // Nothing below may use raw.
    raw.reset();
    extract_exifs(*image, path);
    return _trace.result(image);
}

}  // namespace nightloom
