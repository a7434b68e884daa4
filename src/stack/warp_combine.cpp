#include "warp_combine.h"

#include "model/array_utils.h"

#include <algorithm>
#include <array>
#include <deque>
#include <vector>

namespace nightloom::combine {

namespace {

// A strip's warped rows stay in cache until they are combined; a band gives each thread a few
// strips between two looks at which frame rows may be overwritten.
constexpr int STRIP_ROWS = 16;
constexpr int STRIPS_PER_BAND = 8;
constexpr int BAND_ROWS = STRIP_ROWS * STRIPS_PER_BAND;
constexpr std::size_t MAX_PLANES = 3;

cv::Range band_rows(int band, int rows) { return {band * BAND_ROWS, std::min(rows, (band + 1) * BAND_ROWS)}; }

bool overlap(cv::Range a, cv::Range b) { return a.start < b.end && b.start < a.end; }

// Per band, in the order the bands are done: the hull of the frame rows that it and every band
// after it read. A band of results may go into the frame's rows once they lie outside it.
std::vector<cv::Range> rows_still_read(const std::vector<cv::Range>& read, const std::vector<int>& order) {
    std::vector<cv::Range> hull(order.size());
    cv::Range still(0, 0);
    for (std::size_t k = order.size(); k-- > 0;) {
        const cv::Range r = read[static_cast<std::size_t>(order[k])];
        if (r.start < r.end)
            still = still.start < still.end ? cv::Range(std::min(still.start, r.start), std::max(still.end, r.end)) : r;
        hull[k] = still;
    }
    return hull;
}

// The frame rows that bands after the k-th read.
cv::Range read_later(const std::vector<cv::Range>& hull, std::size_t k) {
    return k + 1 < hull.size() ? hull[k + 1] : cv::Range(0, 0);
}

// The most result rows held back at once when the bands are done in this order.
int most_rows_held(int rows, const std::vector<int>& order, const std::vector<cv::Range>& hull) {
    std::vector<cv::Range> held;
    int most = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const cv::Range band = band_rows(order[k], rows);
        if (overlap(band, hull[k])) held.push_back(band);
        int now = 0;
        for (const cv::Range one : held) now += one.size();
        most = std::max(most, now);
        std::erase_if(held, [&](cv::Range one) { return !overlap(one, read_later(hull, k)); });
    }
    return most;
}

}  // namespace

void warp_and_combine(const stelmatch::SimilarityTransform& transform, const cv::Mat& frame, const cv::Mat& stack,
                      const cv::Mat& counts, cv::Mat& new_counts, const Footprint& footprint, Scales scales,
                      cv::Mat& result) {
    CV_Assert(frame.type() == CV_32F && stack.type() == CV_32F && result.type() == CV_32F && result.isContinuous() &&
              arrays::shape(result) == arrays::shape(stack) && arrays::shape(frame) == arrays::shape(stack));
    const std::vector<cv::Mat> frame_planes = planes_of(frame);
    const std::vector<cv::Mat> stack_planes = planes_of(stack);
    std::vector<cv::Mat> result_planes = planes_of(result);
    const std::size_t planes = frame_planes.size();
    CV_Assert(planes <= MAX_PLANES);
    const cv::Size size = stack_planes.front().size();
    CV_Assert(counts.type() == CV_16U && counts.size() == size &&
              footprint.size() == static_cast<std::size_t>(size.height));
    new_counts.create(size, CV_16U);
    CV_Assert(new_counts.data != counts.data);

    // Every plane's fill is fixed here, before any of the frame's rows may be overwritten.
    std::vector<stelmatch::StripWarp> warps;
    warps.reserve(planes);
    for (const cv::Mat& plane : frame_planes) warps.emplace_back(transform, plane, size);

    const int bands = (size.height + BAND_ROWS - 1) / BAND_ROWS;
    std::vector<cv::Range> read(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b)
        read[static_cast<std::size_t>(b)] = warps.front().source_rows(band_rows(b, size.height));
    const bool in_place = result.data == frame.data;
    std::vector<int> order(static_cast<std::size_t>(bands));
    for (int b = 0; b < bands; ++b) order[static_cast<std::size_t>(b)] = b;
    std::vector<cv::Range> hull = rows_still_read(read, order);
    if (in_place) {
        // A frame that moved up is read ahead of its results from the top, one that moved down from
        // the bottom: the order that holds fewer results back.
        std::vector<int> upwards(order.rbegin(), order.rend());
        std::vector<cv::Range> upwards_hull = rows_still_read(read, upwards);
        if (most_rows_held(size.height, upwards, upwards_hull) < most_rows_held(size.height, order, hull)) {
            order = std::move(upwards);
            hull = std::move(upwards_hull);
        }
    }

    struct HeldBand {
        cv::Range rows;
        cv::Mat values;  // plane after plane, BAND_ROWS rows each
    };
    std::deque<HeldBand> held;
    std::vector<cv::Mat> spare;
    const auto put_back = [&](const HeldBand& band) {
        cv::parallel_for_(cv::Range(0, static_cast<int>(planes) * band.rows.size()), [&](const cv::Range& lines) {
            for (int line = lines.start; line < lines.end; ++line) {
                const int p = line / band.rows.size();
                const int y = line % band.rows.size();
                band.values.row(p * BAND_ROWS + y)
                    .copyTo(result_planes[static_cast<std::size_t>(p)].row(band.rows.start + y));
            }
        });
        spare.push_back(band.values);
    };

    for (std::size_t k = 0; k < order.size(); ++k) {
        const cv::Range band = band_rows(order[k], size.height);
        // Straight into the result unless some frame row it covers is still to be read.
        const bool direct = !in_place || !overlap(band, hull[k]);
        cv::Mat band_values;
        if (!direct) {
            if (spare.empty()) {
                band_values.create(static_cast<int>(planes) * BAND_ROWS, size.width, CV_32F);
            } else {
                band_values = spare.back();
                spare.pop_back();
            }
        }
        const int strips = (band.size() + STRIP_ROWS - 1) / STRIP_ROWS;
        cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
            for (int s = range.start; s < range.end; ++s) {
                const cv::Range rows(band.start + s * STRIP_ROWS,
                                     std::min(band.end, band.start + (s + 1) * STRIP_ROWS));
                // Kept by each thread from one frame to the next: a fresh one would cost more in page
                // faults than the strip's work.
                thread_local cv::Mat buffer;
                buffer.create(static_cast<int>(planes) * STRIP_ROWS, size.width, CV_32F);
                for (std::size_t p = 0; p < planes; ++p) {
                    const int first = static_cast<int>(p) * STRIP_ROWS;
                    cv::Mat warped = buffer.rowRange(first, first + rows.size());
                    warps[p].warp_rows(rows, warped);
                }
                std::array<const float*, MAX_PLANES> x{};
                std::array<const float*, MAX_PLANES> m{};
                std::array<float*, MAX_PLANES> out{};
                for (int y = rows.start; y < rows.end; ++y) {
                    for (std::size_t p = 0; p < planes; ++p) {
                        x[p] = buffer.ptr<float>(static_cast<int>(p) * STRIP_ROWS + y - rows.start);
                        m[p] = stack_planes[p].ptr<float>(y);
                        out[p] = direct ? result_planes[p].ptr<float>(y)
                                        : band_values.ptr<float>(static_cast<int>(p) * BAND_ROWS + y - band.start);
                    }
                    const RowPointers row{
                        x.data(), m.data(), out.data(), planes, counts.ptr<ushort>(y), new_counts.ptr<ushort>(y),
                        nullptr};
                    combine_row(scales, row, footprint[static_cast<std::size_t>(y)], size.width);
                }
            }
        });
        if (!direct) held.push_back({band, band_values});
        // Held results go into the frame's rows once no band still to come reads them.
        const cv::Range later = read_later(hull, k);
        for (auto it = held.begin(); it != held.end();) {
            if (overlap(it->rows, later)) {
                ++it;
                continue;
            }
            put_back(*it);
            it = held.erase(it);
        }
    }
}

}  // namespace nightloom::combine
