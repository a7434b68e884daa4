// Size checks made from a file's header, before its pixels are decoded: a few kilobytes of
// PNG or a sparse FITS file can claim gigabytes.

#include "readers.h"

#include "core/system_resources.h"
#include "core/text_forms.h"

namespace nightloom {

namespace {
// Above the largest sensors sold (about 150 megapixels) and pixel-shift composites (about
// 400 megapixels): anything larger is no camera frame.
constexpr std::int64_t MAX_FRAME_PIXELS = 500'000'000;
constexpr std::int64_t MAX_FRAME_SIDE = 65535;

QString bytes_text(std::int64_t bytes) { return human_readable_byte_size(static_cast<double>(bytes)); }

std::int64_t room_for(const MemoryBudget& budget) {
    return std::max<std::int64_t>(0, budget.bytes < 0 ? available_memory() : budget.bytes);
}
}  // namespace

void check_decoded_size(std::int64_t columns, std::int64_t rows, std::int64_t channels, std::int64_t bytes_per_sample,
                        const MemoryBudget& budget, bool colour) {
    if (columns <= 0 || rows <= 0)
        throw ReadError(QStringLiteral("invalid image size %1 x %2 pixels").arg(columns).arg(rows));
    // Sides are bounded first, so that the products below cannot overflow.
    if (columns > MAX_FRAME_SIDE || rows > MAX_FRAME_SIDE || columns * rows > MAX_FRAME_PIXELS)
        throw ReadError(QStringLiteral("image of %1 x %2 pixels is larger than any camera frame (at most %3 x %3 "
                                       "and %4 megapixels)")
                            .arg(columns)
                            .arg(rows)
                            .arg(MAX_FRAME_SIDE)
                            .arg(MAX_FRAME_PIXELS / 1'000'000));
    const std::int64_t decoded = columns * rows * std::max<std::int64_t>(channels, 1) * bytes_per_sample;
    const auto chain =
        static_cast<std::int64_t>(static_cast<double>(columns * rows) *
                                  (colour ? budget.colour_chain_bytes_per_pixel : budget.grey_chain_bytes_per_pixel));
    const std::int64_t room = room_for(budget);
    if (decoded + chain <= room) return;
    if (chain == 0)
        throw ReadError(QStringLiteral("image of %1 x %2 pixels needs %3, more than the %4 of memory it may take")
                            .arg(columns)
                            .arg(rows)
                            .arg(bytes_text(decoded), bytes_text(room)));
    throw ReadError(QStringLiteral("image of %1 x %2 pixels needs about %3 through the processing chain (%4 to decode "
                                   "it), more than the %5 of memory it may take")
                        .arg(columns)
                        .arg(rows)
                        .arg(bytes_text(decoded + chain), bytes_text(decoded), bytes_text(room)));
}

void check_file_size(std::int64_t file_bytes, const MemoryBudget& budget) {
    const std::int64_t room = room_for(budget);
    if (file_bytes > room)
        throw ReadError(QStringLiteral("file of %1 is larger than the %2 of memory it may take")
                            .arg(bytes_text(file_bytes), bytes_text(room)));
}

}  // namespace nightloom
