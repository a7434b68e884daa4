#include "hot_pixel_remover.h"

#include "debayer.h"
#include "element_types.h"

#include "core/text_forms.h"
#include "core/trace.h"
#include "model/statistics.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr int HOT_PIXEL_RATIO = 2;
// A pixel is a star's, not a hot one, when one of its adjacent pixels stands above its own
// same-colour surroundings by more than this fraction of the pixel's own excess: even the
// sharpest stars spread a tenth or more of their peak onto their neighbours, a hot photosite
// nothing.
constexpr double STAR_NEIGHBOUR_FRACTION = 0.15;

// Wide enough to add 8 values of T without overflow.
template <typename T>
using SumOf =
    std::conditional_t<std::is_floating_point_v<T>, double, std::conditional_t<(sizeof(T) <= 2), int, long long>>;

// value / mean > ratio, with the floating-point division's rules (a zero mean makes every
// positive value hot, a NaN nothing hot), without dividing.
template <typename Sum>
inline bool is_hot(Sum value, Sum mean) {
    return mean >= 0 ? value > HOT_PIXEL_RATIO * mean : value < HOT_PIXEL_RATIO * mean;
}

// The neighbours' mean converted to T: integer division truncates toward zero like the cast.
template <typename T>
inline SumOf<T> mean_of(SumOf<T> sum, int count) {
    return static_cast<SumOf<T>>(static_cast<T>(sum / count));
}

// How far a pixel stands above the median of its same-colour neighbours (step apart) inside
// the frame.
template <typename T>
double excess_at(const cv::Mat& data, int row, int col, int step) {
    std::array<double, 8> values{};
    std::size_t count = 0;
    for (int r = row - step; r <= row + step; r += step) {
        if (r < 0 || r >= data.rows) continue;
        for (int c = col - step; c <= col + step; c += step) {
            if (c < 0 || c >= data.cols || (r == row && c == col)) continue;
            values[count++] = static_cast<double>(data.ptr<T>(r)[c]);
        }
    }
    const double value = static_cast<double>(data.ptr<T>(row)[col]);
    if (count == 0) return 0.0;
    return value - median_of(std::span(values).first(count));
}

// A pixel already found far above its same-colour neighbours is a lone hot one unless its
// adjacent pixels (of any colour) rise with it, as around a star's peak.
template <typename T>
bool is_isolated(const cv::Mat& data, int row, int col, int step) {
    const double own = excess_at<T>(data, row, col, step);
    if (!(own > 0)) return true;
    for (int r = std::max(row - 1, 0); r <= std::min(row + 1, data.rows - 1); ++r) {
        for (int c = std::max(col - 1, 0); c <= std::min(col + 1, data.cols - 1); ++c) {
            if ((r != row || c != col) && excess_at<T>(data, r, c, step) > STAR_NEIGHBOUR_FRACTION * own) return false;
        }
    }
    return true;
}

// Any pixel, or its same-colour neighbours' mean when it is a lone hot pixel. Only the
// neighbours inside the frame count (5 along edges, 3 in corners).
template <typename T>
T cleaned_at(const cv::Mat& data, int row, int col, int step) {
    const T value = data.ptr<T>(row)[col];
    SumOf<T> sum = 0;
    int count = 0;
    for (int r = row - step; r <= row + step; r += step) {
        if (r < 0 || r >= data.rows) continue;
        for (int c = col - step; c <= col + step; c += step) {
            if (c < 0 || c >= data.cols || (r == row && c == col)) continue;
            sum += data.ptr<T>(r)[c];
            ++count;
        }
    }
    if (count == 0) return value;
    const SumOf<T> mean = mean_of<T>(sum, count);
    return is_hot<SumOf<T>>(value, mean) && is_isolated<T>(data, row, col, step) ? static_cast<T>(mean) : value;
}

// Rows whose same-colour neighbours all lie inside the frame: the mean of the 8 in one pass
// over the row's interior, the slower checks only for the rare pixels that pass the ratio.
template <typename T>
void clean_inner_row(const cv::Mat& data, T* out, int row, int step) {
    const T* up = data.ptr<T>(row - step);
    const T* mid = data.ptr<T>(row);
    const T* down = data.ptr<T>(row + step);
    for (int col = step; col < data.cols - step; ++col) {
        const SumOf<T> sum = SumOf<T>(up[col - step]) + up[col] + up[col + step] + mid[col - step] + mid[col + step] +
                             down[col - step] + down[col] + down[col + step];
        const SumOf<T> mean = mean_of<T>(sum, 8);
        out[col] = is_hot<SumOf<T>>(mid[col], mean) ? static_cast<T>(mean) : mid[col];
    }
    // A hot pixel's mean always differs from its value.
    for (int col = step; col < data.cols - step; ++col) {
        if (out[col] != mid[col] && !is_isolated<T>(data, row, col, step)) out[col] = mid[col];
    }
}

template <typename T>
void clean_rows(const cv::Mat& data, cv::Mat& result, const cv::Range& rows, int step) {
    const int cols = data.cols;
    for (int row = rows.start; row < rows.end; ++row) {
        T* out = result.ptr<T>(row);
        if (row < step || row + step >= data.rows || cols <= 2 * step) {
            for (int col = 0; col < cols; ++col) out[col] = cleaned_at<T>(data, row, col, step);
            continue;
        }
        for (int col = 0; col < step; ++col) out[col] = cleaned_at<T>(data, row, col, step);
        clean_inner_row<T>(data, out, row, step);
        for (int col = cols - step; col < cols; ++col) out[col] = cleaned_at<T>(data, row, col, step);
    }
}
}  // namespace

cv::Mat remove_hot_pixels(const cv::Mat& data, Layout layout) {
    CV_Assert(data.dims == 2 && data.channels() == 1);
    const int step = layout == Layout::mosaic ? 2 : 1;
    cv::Mat result(data.size(), data.type());
    visit_element_type(data.depth(), [&](auto element) {
        using T = decltype(element);
        cv::parallel_for_(cv::Range(0, data.rows),
                          [&](const cv::Range& rows) { clean_rows<T>(data, result, rows, step); });
    });
    return result;
}

ImagePtr HotPixelRemover::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    const bool enabled = _settings.remove_hot_pixels;
    const NightloomLogAdapter logger(LOGGER_NAME);
    logger.debug(QStringLiteral("Hot pixel remover enabled : ") + text_of(enabled));
    if (!image || !enabled) return _trace.result(image);
    if (image->is_color()) {
        logger.debug(QStringLiteral("Hot Pixel Remover skipped on color image"));
        return _trace.result(image);
    }
    image->data = remove_hot_pixels(image->data,
                                    will_be_debayered(*image, _settings.bayer_pattern) ? Layout::mosaic : Layout::grey);
    return _trace.result(image);
}

}  // namespace nightloom
