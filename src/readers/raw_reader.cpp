// Camera RAW files through LibRaw: the visible part of the sensor mosaic, untouched, with the
// colour-filter pattern of its top-left cell.

#include "readers.h"

#include "disk_image_reader.h"
#include "standard_image_structure.h"

#include "core/trace.h"

#include <libraw/libraw.h>

#include <QFile>
#include <QStringList>

#include <memory>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STREAMS_INPUT_LOGGER;

void check(int code) {
    if (code != LIBRAW_SUCCESS) throw ReadError(QString::fromLatin1(libraw_strerror(code)));
}

// The colour indices of the smallest square tile that repeats over the visible area, row by
// row from its top-left cell. X-Trans sensors repeat every 6 cells, the others within 16.
std::vector<int> filter_tile_indices(LibRaw& raw) {
    const int grid = raw.imgdata.idata.filters == 9 ? 6 : 16;
    std::vector<int> colours(grid * grid);
    for (int row = 0; row < grid; ++row)
        for (int col = 0; col < grid; ++col) colours[row * grid + col] = raw.COLOR(row, col);
    for (int tile = 1; tile <= grid; ++tile) {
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

// What LibRaw's decoders met while unpacking: it reports short or broken data this way only.
struct DataErrors {
    bool end_of_file = false;
    qint64 corrupt_at = -1;
};

void note_data_error(void* data, const char*, const int offset) {
    auto* errors = static_cast<DataErrors*>(data);
    if (offset < 0)
        errors->end_of_file = true;
    else if (errors->corrupt_at < 0)
        errors->corrupt_at = offset;
}

// A RAW file that LibRaw refused may only lack its first directory yet.
void check_directory_written(const QString& path) {
    constexpr qint64 HEAD_BYTES = 1 << 20;  // holds the first directory of the usual formats
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) check_tiff_directory_present(file.read(HEAD_BYTES), file.size());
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
    if (!raw_data.raw_image) throw ReadError(QStringLiteral("no single-channel sensor mosaic in file"));
    if (sizes.width == 0 || sizes.height == 0 || sizes.top_margin + sizes.height > sizes.raw_height ||
        sizes.left_margin + sizes.width > sizes.raw_width)
        throw ReadError(QStringLiteral("visible area %1 x %2 at (%3, %4) outside the sensor of %5 x %6")
                            .arg(sizes.width)
                            .arg(sizes.height)
                            .arg(sizes.left_margin)
                            .arg(sizes.top_margin)
                            .arg(sizes.raw_width)
                            .arg(sizes.raw_height));
    const cv::Mat sensor(sizes.raw_height, sizes.raw_width, CV_16U, raw_data.raw_image, sizes.raw_pitch);
    return sensor(cv::Rect(sizes.left_margin, sizes.top_margin, sizes.width, sizes.height)).clone();
}
}  // namespace

QString bayer_pattern_text(const std::vector<int>& indices, const QString& description) {
    if (static_cast<qsizetype>(indices.size()) != description.size())
        throw ReadError(QStringLiteral("colour filter pattern of %1 cells does not match colour description '%2'")
                            .arg(indices.size())
                            .arg(description));
    QString pattern;
    for (int index : indices) {
        if (index < 0 || index >= description.size())
            throw ReadError(
                QStringLiteral("colour index %1 has no letter in colour description '%2'").arg(index).arg(description));
        pattern += description.at(index);
    }
    return pattern;
}

ImagePtr _read_raw_image(const QString& path, const MemoryBudget& budget) {
    NL_TRACE(path);
    const NightloomLogAdapter logger(LOGGER_NAME);
    // LibRaw's state is large: keep it off the worker's stack.
    auto raw = std::make_unique<LibRaw>(0);
    DataErrors data_errors;
    raw->set_dataerror_handler(note_data_error, &data_errors);
    try {
        check(raw->open_file(QFile::encodeName(path).constData()));
        const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
        // The sensor frame LibRaw unpacks and the visible part copied out of it.
        check_decoded_size(sizes.raw_width, sizes.raw_height, 1, 2 * sizeof(ushort), budget, true);
        check(raw->unpack());
    } catch (const ReadError&) {
        check_directory_written(path);
        throw;
    }
    if (data_errors.end_of_file)
        throw IncompleteFileError(QStringLiteral("truncated file: the sensor data stops at the end of the file"));
    if (data_errors.corrupt_at >= 0)
        throw ReadError(QStringLiteral("corrupt sensor data near byte %1").arg(data_errors.corrupt_at));

    const std::vector<int> indices = filter_tile_indices(*raw);
    const QString description = QString::fromLatin1(raw->imgdata.idata.cdesc);
    logger.debug(QStringLiteral("Bayer pattern indices = ") + indices_text(indices));
    logger.debug(QStringLiteral("Bayer pattern description = ") + description);
    const QString pattern = bayer_pattern_text(indices, description);
    logger.debug(QStringLiteral("Computed, FITS-compatible bayer pattern = ") + pattern);

    auto image = std::make_shared<Image>(visible_mosaic(*raw));
    image->bayer_pattern = pattern;
    raw.reset();
    extract_exifs(*image, path);
    return _trace.result(image);
}

}  // namespace nightloom
