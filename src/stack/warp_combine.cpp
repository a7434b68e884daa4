#include "warp_combine.h"

#include "model/array_utils.h"

#include <algorithm>
#include <array>
#include <vector>

namespace nightloom::combine {

namespace {

// A band is warped whole, then combined: once its warp is done nothing reads its frame rows but
// later bands, so its results go straight into those rows, save the few that a later band still
// reads. Bands are a small part of the frame; strips share a band out among the threads.
constexpr int STRIP_ROWS = 16;
constexpr int BAND_ROWS = 32 * STRIP_ROWS;
constexpr std::size_t MAX_PLANES = 3;

cv::Range band_rows(int band, int rows) { return {band * BAND_ROWS, std::min(rows, (band + 1) * BAND_ROWS)}; }

cv::Range intersection(cv::Range a, cv::Range b) {
    const int start = std::max(a.start, b.start);
    const int end = std::min(a.end, b.end);
    return start < end ? cv::Range(start, end) : cv::Range(0, 0);
}

// Per band, in the order the bands are done: the hull of the frame rows that every band after
// it reads (empty after the last).
std::vector<cv::Range> rows_read_later(const std::vector<cv::Range>& read, const std::vector<int>& order) {
    std::vector<cv::Range> later(order.size(), cv::Range(0, 0));
    cv::Range still(0, 0);
    for (std::size_t k = order.size(); k-- > 0;) {
        later[k] = still;
        const cv::Range r = read[static_cast<std::size_t>(order[k])];
        if (r.start < r.end)
            still = still.start < still.end ? cv::Range(std::min(still.start, r.start), std::max(still.end, r.end)) : r;
    }
    return later;
}

// How many result rows wait for a later band's warp when the bands are done in this order.
int rows_held(int rows, const std::vector<int>& order, const std::vector<cv::Range>& later) {
    int held = 0;
    for (std::size_t k = 0; k < order.size(); ++k) held += intersection(band_rows(order[k], rows), later[k]).size();
    return held;
}

// Result rows that wait, plane after plane, until no band still to be warped reads their frame rows.
struct HeldRows {
    cv::Range rows;
    cv::Mat values;
};

// Calls work(rows) for strips of rows, in parallel.
template <typename Work>
void by_strips(cv::Range rows, Work work) {
    const int strips = (rows.size() + STRIP_ROWS - 1) / STRIP_ROWS;
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
        for (int s = range.start; s < range.end; ++s)
            work(cv::Range(rows.start + s * STRIP_ROWS, std::min(rows.end, rows.start + (s + 1) * STRIP_ROWS)));
    });
}

}  // namespace

void warp_and_combine(const stelmatch::SimilarityTransform& transform, const cv::Mat& frame, const cv::Mat& stack,
                      const cv::Mat& counts, cv::Mat& new_counts, const Footprint& footprint, Scales scales,
                      cv::Mat& result, stelmatch::WarpOptions warp_options) {
    CV_Assert(frame.type() == CV_32F && stack.type() == CV_32F && result.type() == CV_32F && result.isContinuous() &&
              arrays::shape(result) == arrays::shape(stack));
    const std::vector<cv::Mat> frame_planes = planes_of(frame);
    const std::vector<cv::Mat> stack_planes = planes_of(stack);
    std::vector<cv::Mat> result_planes = planes_of(result);
    const std::size_t planes = frame_planes.size();
    CV_Assert(planes <= MAX_PLANES && stack_planes.size() == planes);
    const cv::Size size = stack_planes.front().size();
    CV_Assert(counts.type() == CV_16U && counts.size() == size &&
              footprint.size() == static_cast<std::size_t>(size.height));
    new_counts.create(size, CV_16U);
    CV_Assert(new_counts.data != counts.data);

    // Every plane's fill is fixed here, before any of the frame's rows may be overwritten.
    std::vector<stelmatch::StripWarp> warps;
    warps.reserve(planes);
    for (const cv::Mat& plane : frame_planes) warps.emplace_back(transform, plane, size, warp_options);

    const int bands = (size.height + BAND_ROWS - 1) / BAND_ROWS;
    std::vector<cv::Range> read(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b)
        read[static_cast<std::size_t>(b)] = warps.front().source_rows(band_rows(b, size.height));
    const bool in_place = result.data == frame.data;
    CV_Assert(!in_place || arrays::shape(frame) == arrays::shape(stack));
    std::vector<int> order(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) order[static_cast<std::size_t>(b)] = b;
    std::vector<cv::Range> later(order.size(), cv::Range(0, 0));
    if (in_place) {
        // A frame that moved down is read ahead of its results from the top, one that moved up
        // from the bottom: the order that holds fewer results back.
        later = rows_read_later(read, order);
        std::vector<int> upwards(order.rbegin(), order.rend());
        std::vector<cv::Range> upwards_later = rows_read_later(read, upwards);
        if (rows_held(size.height, upwards, upwards_later) < rows_held(size.height, order, later)) {
            order = std::move(upwards);
            later = std::move(upwards_later);
        }
    }

    std::vector<HeldRows> held;
    const auto put_back = [&](const HeldRows& rows) {
        for (std::size_t p = 0; p < planes; ++p)
            rows.values.rowRange(static_cast<int>(p) * rows.rows.size(), static_cast<int>(p + 1) * rows.rows.size())
                .copyTo(result_planes[p].rowRange(rows.rows));
    };
    cv::Mat warped(static_cast<int>(planes) * BAND_ROWS, size.width, CV_32F);  // plane after plane
    for (std::size_t k = 0; k < order.size(); ++k) {
        const cv::Range band = band_rows(order[k], size.height);
        by_strips(band, [&](cv::Range rows) {
            for (std::size_t p = 0; p < planes; ++p) {
                const int first = static_cast<int>(p) * BAND_ROWS + rows.start - band.start;
                cv::Mat strip = warped.rowRange(first, first + rows.size());
                warps[p].warp_rows(rows, strip);
            }
        });
        // This band's warp may have been the last to read some of the rows held back.
        std::erase_if(held, [&](const HeldRows& rows) {
            if (intersection(rows.rows, later[k]).size() > 0) return false;
            put_back(rows);
            return true;
        });
        const cv::Range wait = intersection(band, later[k]);
        HeldRows waiting{
            wait, wait.size() > 0 ? cv::Mat(static_cast<int>(planes) * wait.size(), size.width, CV_32F) : cv::Mat()};
        by_strips(band, [&](cv::Range rows) {
            std::array<const float*, MAX_PLANES> x{};
            std::array<const float*, MAX_PLANES> m{};
            std::array<float*, MAX_PLANES> out{};
            for (int y = rows.start; y < rows.end; ++y) {
                const bool waits = y >= wait.start && y < wait.end;
                for (std::size_t p = 0; p < planes; ++p) {
                    x[p] = warped.ptr<float>(static_cast<int>(p) * BAND_ROWS + y - band.start);
                    m[p] = stack_planes[p].ptr<float>(y);
                    out[p] = waits ? waiting.values.ptr<float>(static_cast<int>(p) * wait.size() + y - wait.start)
                                   : result_planes[p].ptr<float>(y);
                }
                const RowPointers row{
                    x.data(), m.data(), out.data(), planes, counts.ptr<ushort>(y), new_counts.ptr<ushort>(y), nullptr};
                combine_row(scales, row, footprint[static_cast<std::size_t>(y)], size.width);
            }
        });
        if (wait.size() > 0) held.push_back(std::move(waiting));
    }
    for (const HeldRows& rows : held) put_back(rows);
}

}  // namespace nightloom::combine
