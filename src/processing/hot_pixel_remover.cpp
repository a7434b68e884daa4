/*
 * Compares each pixel with the mean of its neighbours and writes either the pixel or that mean to
 * a second array. The stage checks the setting and the shape of the image, remove_hot_pixels()
 * picks the element type and splits the rows among threads, and clean_rows() does the work. Inner
 * pixels take a direct sum of eight neighbours, while those on the border go through the slower
 * cleaned_at(), which looks only inside the frame.
 */
#include "hot_pixel_remover.h"

#include "element_types.h"

#include "core/code_utilities.h"
#include "core/config.h"
#include "core/trace.h"

#include <opencv2/core/utility.hpp>

#include <type_traits>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr int HOT_PIXEL_RATIO = 2;

// Wide enough to add 8 values of T without overflow.
template <typename T>
using SumOf = std::conditional_t<std::is_floating_point_v<T>, double,
                                 std::conditional_t<(sizeof(T) <= 2), int, long long>>;

// value / mean > ratio, with the floating-point division's rules (a zero mean makes every
// positive value hot, a NaN nothing hot), without dividing.
template <typename Sum>
inline bool is_hot(Sum value, Sum mean) {
    // A negative mean reverses the comparison, as multiplying by it would: for value -30 and mean
    // -10 the quotient is 3, and -30 < -20 holds.
    return mean >= 0 ? value > HOT_PIXEL_RATIO * mean : value < HOT_PIXEL_RATIO * mean;
}

// The neighbours' mean converted to T: integer division truncates toward zero like the cast.
template <typename T>
inline SumOf<T> mean_of(SumOf<T> sum, int count) {
    // A sum of 83 over 8 neighbours gives 10 for integer types and 10.375 for floating-point ones.
    return static_cast<SumOf<T>>(static_cast<T>(sum / count));
}

// Any pixel, counting only the neighbours inside the frame (5 along edges, 3 in corners).
template <typename T>
T cleaned_at(const cv::Mat& data, int row, int col) {
    SumOf<T> sum = 0;
    int count = 0;
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, data.rows - 1); ++r) {
        const T* line = data.ptr<T>(r);
        for (int c = std::max(col - 1, 0); c <= std::min(col + 1, data.cols - 1); ++c) {
            if (r == row && c == col) continue;
            sum += line[c];
            ++count;
        }
    }
    const T value = data.ptr<T>(row)[col];
    // A frame of a single pixel has no neighbours, and the mean would divide by zero.
    if (count == 0) return value;
    const SumOf<T> mean = mean_of<T>(sum, count);
    return is_hot<SumOf<T>>(value, mean) ? static_cast<T>(mean) : value;
}

template <typename T>
void clean_rows(const cv::Mat& data, cv::Mat& result, const cv::Range& rows) {
    const int cols = data.cols;
    for (int row = rows.start; row < rows.end; ++row) {
        T* out = result.ptr<T>(row);
        // The first and last rows lack a neighbouring row, and a frame under three columns wide
        // has no inner pixels.
        if (row == 0 || row == data.rows - 1 || cols < 3) {
            for (int col = 0; col < cols; ++col) out[col] = cleaned_at<T>(data, row, col);
            continue;
        }
        const T* up = data.ptr<T>(row - 1);
        const T* mid = data.ptr<T>(row);
        const T* down = data.ptr<T>(row + 1);
        out[0] = cleaned_at<T>(data, row, 0);
        for (int col = 1; col < cols - 1; ++col) {
            // Converting the first operand makes the whole chain add in the wide type. Eight
            // values of 65535 make 524280, which fits in an int.
            const SumOf<T> sum = SumOf<T>(up[col - 1]) + up[col] + up[col + 1] + mid[col - 1] + mid[col + 1] +
                                 down[col - 1] + down[col] + down[col + 1];
            const SumOf<T> mean = mean_of<T>(sum, 8);
            // With eight neighbours of 100, a pixel of 201 becomes 100, while 200 stays because
            // the limit itself isn't hot.
            out[col] = is_hot<SumOf<T>>(mid[col], mean) ? static_cast<T>(mean) : mid[col];
        }
        out[cols - 1] = cleaned_at<T>(data, row, cols - 1);
    }
}
}  // namespace

cv::Mat remove_hot_pixels(const cv::Mat& data) {
    CV_Assert(data.dims == 2 && data.channels() == 1);
    // A separate output keeps replaced pixels out of their neighbours' means, and lets threads
    // read the rows next to their own range while others write.
    cv::Mat result(data.size(), data.type());
    // The argument only carries the element type, from which T is taken; its value isn't used.
    visit_element_type(data.depth(), [&](auto element) {
        using T = decltype(element);
        cv::parallel_for_(cv::Range(0, data.rows), [&](const cv::Range& rows) { clean_rows<T>(data, result, rows); });
    });
    return result;
}

ImagePtr HotPixelRemover::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    const bool enabled = config::get_hot_pixel_remover();
    const NightloomLogAdapter logger(LOGGER_NAME);
    logger.debug(QStringLiteral("Hot pixel remover enabled : ") + text_of(enabled));
    if (!image || !enabled) return _trace.result(image);
    // Such an image would fail the assertion in remove_hot_pixels(), so it is passed on unchanged.
    if (image->data.dims > 2 || image->data.channels() > 1) {
        logger.debug(QStringLiteral("Hot Pixel Remover skipped on color image"));
        return _trace.result(image);
    }
    image->data = remove_hot_pixels(image->data);
    return _trace.result(image);
}

}  // namespace nightloom
