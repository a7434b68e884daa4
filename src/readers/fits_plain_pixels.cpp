#include "fits_plain_pixels.h"

#include <QFile>
#include <QtGlobal>

#include <cstdint>
#include <optional>

namespace nightloom {

namespace {

std::optional<double> number_keyword(fitsfile* file, const char* name) {
    double value = 0;
    int status = 0;
    if (fits_read_key(file, TDOUBLE, name, &value, nullptr, &status) != 0) return std::nullopt;
    return value;
}

// The depth of elements stored as they are meant, by BITPIX.
std::optional<int> stored_depth(int bitpix) {
    switch (bitpix) {
        case BYTE_IMG: return CV_8U;
        case SHORT_IMG: return CV_16S;
        case LONG_IMG: return CV_32S;
        case FLOAT_IMG: return CV_32F;
        case DOUBLE_IMG: return CV_64F;
        default: return std::nullopt;
    }
}

std::uint16_t turned(std::uint16_t word) { return __builtin_bswap16(word); }
std::uint32_t turned(std::uint32_t word) { return __builtin_bswap32(word); }
std::uint64_t turned(std::uint64_t word) { return __builtin_bswap64(word); }

// Each element's bytes turned from big-endian, and flip (the sign bit for unsigned 16-bit data
// stored with BZERO 32768) toggled.
template <typename Word>
void turn_bytes(cv::Mat& data, Word flip) {
    auto* words = reinterpret_cast<Word*>(data.data);
    const auto count = static_cast<std::ptrdiff_t>(data.total() * data.channels());
    constexpr std::ptrdiff_t STRIPE = 1 << 16;
    cv::parallel_for_(cv::Range(0, static_cast<int>((count + STRIPE - 1) / STRIPE)), [&](const cv::Range& stripes) {
        const std::ptrdiff_t end = std::min(count, stripes.end * STRIPE);
        for (std::ptrdiff_t i = stripes.start * STRIPE; i < end; ++i) words[i] = turned(words[i]) ^ flip;
    });
}

}  // namespace

bool read_plain_pixels(fitsfile* file, const QString& path, cv::Mat& data) {
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || !data.isContinuous()) return false;
    int status = 0;
    const int compressed = fits_is_compressed_image(file, &status);
    int bitpix = 0;
    int equivalent = 0;
    fits_get_img_type(file, &bitpix, &status);
    fits_get_img_equivtype(file, &equivalent, &status);
    LONGLONG header_start = 0;
    LONGLONG data_start = 0;
    LONGLONG data_end = 0;
    fits_get_hduaddrll(file, &header_start, &data_start, &data_end, &status);
    if (status != 0 || compressed) return false;
    const double scale = number_keyword(file, "BSCALE").value_or(1.0);
    const double zero = number_keyword(file, "BZERO").value_or(0.0);
    const bool unsigned_16 = bitpix == SHORT_IMG && equivalent == USHORT_IMG && zero == 32768 && data.depth() == CV_16U;
    const bool as_stored = zero == 0 && equivalent == bitpix && stored_depth(bitpix) == data.depth();
    if (scale != 1 || !(unsigned_16 || as_stored)) return false;

    QFile stored(path);
    const auto bytes = static_cast<qint64>(data.total()) * static_cast<qint64>(data.elemSize());
    if (!stored.open(QIODevice::ReadOnly) || !stored.seek(data_start) ||
        stored.read(reinterpret_cast<char*>(data.data), bytes) != bytes)
        return false;
    switch (data.elemSize1()) {
        case 2: turn_bytes<std::uint16_t>(data, unsigned_16 ? 0x8000 : 0); break;
        case 4: turn_bytes<std::uint32_t>(data, 0); break;
        case 8: turn_bytes<std::uint64_t>(data, 0); break;
        default: break;  // single bytes have no order
    }
    return true;
}

}  // namespace nightloom
