/*
 * Fills a matrix straight from a FITS file's data unit, bypassing cfitsio's conversion. cfitsio is
 * asked only about the current HDU: its type, scaling and where its data starts. If the stored
 * elements differ from the matrix's depth by no more than byte order and a sign bit, a second
 * descriptor on the same path is read in parallel and the words are turned in place. Otherwise the
 * result is false, and the caller has to read through cfitsio.
 */
#include "fits_plain_pixels.h"

#include <QFile>
#include <QtGlobal>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace nightloom {

namespace {

std::optional<double> number_keyword(fitsfile* file, const char* name) {
    double value = 0;
    int status = 0;
    // The status is local, so an absent keyword does not disturb the caller's own cfitsio status.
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
        // 64-bit integers end here: an empty optional equals no depth, so the caller's comparison
        // fails.
        default: return std::nullopt;
    }
}

std::uint16_t turned(std::uint16_t word) { return __builtin_bswap16(word); }
std::uint32_t turned(std::uint32_t word) { return __builtin_bswap32(word); }
std::uint64_t turned(std::uint64_t word) { return __builtin_bswap64(word); }

// Reads the stored elements from the open file descriptor at offset into data, stripe by stripe
// in parallel, each stripe's bytes turned from big-endian and flip (the sign bit for unsigned
// 16-bit data stored with BZERO 32768) toggled while they are still in the cache. False when
// the file gives fewer bytes than the image holds.
template <typename Word>
bool read_turned(int descriptor, std::int64_t offset, cv::Mat& data, Word flip) {
    auto* words = reinterpret_cast<Word*>(data.data);
    const auto count = static_cast<std::int64_t>(data.total()) * data.channels();
    constexpr std::int64_t STRIPE = 1 << 16;
    std::atomic<bool> complete{true};
    // The count is rounded up to whole stripes: 100000 elements make 2, the second covering 65536
    // to 99999. One call may get several adjacent stripes.
    cv::parallel_for_(cv::Range(0, static_cast<int>((count + STRIPE - 1) / STRIPE)), [&](const cv::Range& stripes) {
        const std::int64_t begin = stripes.start * STRIPE;
        const std::int64_t end = std::min(count, stripes.end * STRIPE);
        auto* bytes = reinterpret_cast<char*>(words + begin);
        std::int64_t wanted = (end - begin) * static_cast<std::int64_t>(sizeof(Word));
        std::int64_t at = offset + begin * static_cast<std::int64_t>(sizeof(Word));
        while (wanted > 0) {
            // pread takes its own position and leaves the descriptor's alone, so all threads can
            // share one descriptor.
            const ssize_t got = ::pread(descriptor, bytes, static_cast<std::size_t>(wanted), at);
            if (got < 0 && errno == EINTR) continue;
            // 0 means the end of the file. Other stripes may still run, but a single failure makes
            // the whole read false.
            if (got <= 0) {
                complete = false;
                return;
            }
            bytes += got;
            at += got;
            wanted -= got;
        }
        // Single bytes have no order, and turned has no overload for them.
        if constexpr (sizeof(Word) > 1)
            for (std::int64_t i = begin; i < end; ++i) words[i] = turned(words[i]) ^ flip;
    });
    return complete;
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
    // Stored signed values plus 32768 equal a toggled top bit: -32768 is 0x8000 and becomes 0,
    // while 0 becomes 32768.
    const bool unsigned_16 = bitpix == SHORT_IMG && equivalent == USHORT_IMG && zero == 32768 && data.depth() == CV_16U;
    // The depth test also turns away integer images that the caller wants as floats, such as those
    // with BLANK pixels.
    const bool as_stored = zero == 0 && equivalent == bitpix && stored_depth(bitpix) == data.depth();
    if (scale != 1 || !(unsigned_16 || as_stored)) return false;

    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    bool read = false;
    // The size of one channel's element picks the word, so floats are turned as integers of equal
    // width.
    switch (data.elemSize1()) {
        case 1: read = read_turned<std::uint8_t>(descriptor, data_start, data, 0); break;
        case 2: read = read_turned<std::uint16_t>(descriptor, data_start, data, unsigned_16 ? 0x8000 : 0); break;
        case 4: read = read_turned<std::uint32_t>(descriptor, data_start, data, 0); break;
        case 8: read = read_turned<std::uint64_t>(descriptor, data_start, data, 0); break;
        default: break;
    }
    ::close(descriptor);
    return read;
}

}  // namespace nightloom
