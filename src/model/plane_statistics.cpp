#include "statistics.h"

#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <tuple>
#include <vector>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.statistics";

// Selection works on the values of one bin only: 2^14 bins keep that bin to a few percent of
// a real sky at most, while the per-thread counts stay in the cache.
constexpr int SELECTION_BINS = 1 << 14;

// The median's bracket, from a sample of about SAMPLE_SIZE evenly strided elements: its ranks
// 0.5 ± BRACKET, some five standard deviations of the sample median's rank.
constexpr std::size_t SAMPLE_SIZE = 1 << 16;
constexpr double BRACKET = 0.01;
// Elements whose deviations a float lane sums before they go into a double: short enough that
// the float sums stay far more precise than the stretch needs.
constexpr int CHUNK = 256;

// Enough stripes for both cores to stay busy when one stripe runs slower.
int stripes_for(int rows) { return std::max(1, std::min(rows, cv::getNumThreads() * 4)); }

// Bins of the selection histogram in float arithmetic: monotonic in v, so every value of a
// bin is at most every value of the next bin.
struct SelectionBins {
    float low;
    float scale;
    int index_of(float v) const { return std::min(SELECTION_BINS - 1, static_cast<int>((v - low) * scale)); }
};

// The least and greatest finite value of a row and how many there are, added to what low,
// high and count hold.
void range_of_row(const float* values, int n, float& low, float& high, long long& count) {
    int i = 0;
#if CV_SIMD
    constexpr int lanes = cv::v_float32::nlanes;
    const cv::v_float32 v_inf = cv::vx_setall_f32(std::numeric_limits<float>::infinity()),
                        v_minus_inf = cv::vx_setall_f32(-std::numeric_limits<float>::infinity());
    cv::v_float32 v_low = v_inf, v_high = v_minus_inf;
    cv::v_int32 v_count = cv::vx_setzero_s32();
    for (; i + lanes <= n; i += lanes) {
        const cv::v_float32 v = cv::vx_load(values + i);
        const cv::v_float32 finite = cv::v_abs(v) < v_inf;  // false for NaN
        v_low = cv::v_min(v_low, cv::v_select(finite, v, v_inf));
        v_high = cv::v_max(v_high, cv::v_select(finite, v, v_minus_inf));
        v_count -= cv::v_reinterpret_as_s32(finite);  // a true lane is -1
    }
    low = std::min(low, cv::v_reduce_min(v_low));
    high = std::max(high, cv::v_reduce_max(v_high));
    count += cv::v_reduce_sum(v_count);
#endif
    for (; i < n; ++i) {
        const float v = values[i];
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
        ++count;
    }
}

}  // namespace

ValueRange finite_range(const cv::Mat& data) {
    NL_TRACE(arrays::shape_text(data));
    CV_Assert(data.depth() == CV_32F);
    const cv::Mat rows = arrays::as_rows(data);
    ValueRange total{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0};
    std::mutex merge_mutex;
    cv::parallel_for_(
        cv::Range(0, rows.rows),
        [&](const cv::Range& range) {
            float low = std::numeric_limits<float>::infinity();
            float high = -std::numeric_limits<float>::infinity();
            long long count = 0;
            for (int r = range.start; r < range.end; ++r) range_of_row(rows.ptr<float>(r), rows.cols, low, high, count);
            std::lock_guard lock(merge_mutex);
            total.minimum = std::min<double>(total.minimum, low);
            total.maximum = std::max<double>(total.maximum, high);
            total.count += count;
        },
        stripes_for(rows.rows));
    return total;
}

double finite_median(const cv::Mat& plane, const ValueRange& range) {
    NL_TRACE(arrays::shape_text(plane));
    CV_Assert(plane.depth() == CV_32F && plane.dims == 2 && plane.channels() == 1);
    if (range.count == 0) return std::numeric_limits<double>::quiet_NaN();
    if (range.minimum == range.maximum) return range.minimum;

    // First pass: how many finite values fall into each fine bin.
    const SelectionBins bins{static_cast<float>(range.minimum),
                             static_cast<float>(SELECTION_BINS / (range.maximum - range.minimum))};
    std::vector<long long> counts(SELECTION_BINS, 0);
    std::mutex merge_mutex;
    cv::parallel_for_(
        cv::Range(0, plane.rows),
        [&](const cv::Range& rows) {
            std::vector<int> local(SELECTION_BINS, 0);
            for (int r = rows.start; r < rows.end; ++r) {
                const float* p = plane.ptr<float>(r);
                for (int i = 0; i < plane.cols; ++i)
                    if (std::isfinite(p[i])) ++local[bins.index_of(p[i])];
            }
            std::lock_guard lock(merge_mutex);
            for (int b = 0; b < SELECTION_BINS; ++b) counts[b] += local[b];
        },
        stripes_for(plane.rows));

    // The two middle ranks (equal for an odd count) and the bins that hold them.
    long long n = 0;
    for (long long c : counts) n += c;
    const long long rank_low = (n - 1) / 2;
    const long long rank_high = n / 2;
    int bin_low = 0;
    long long before_low = 0;
    while (before_low + counts[bin_low] <= rank_low) before_low += counts[bin_low++];
    int bin_high = bin_low;
    long long before_high = before_low;
    while (before_high + counts[bin_high] <= rank_high) before_high += counts[bin_high++];

    // Second pass: only the values of those bins (and of the empty bins between them).
    std::vector<float> candidates;
    candidates.reserve(static_cast<std::size_t>(before_high + counts[bin_high] - before_low));
    cv::parallel_for_(
        cv::Range(0, plane.rows),
        [&](const cv::Range& rows) {
            std::vector<float> local;
            for (int r = rows.start; r < rows.end; ++r) {
                const float* p = plane.ptr<float>(r);
                for (int i = 0; i < plane.cols; ++i) {
                    if (!std::isfinite(p[i])) continue;
                    const int b = bins.index_of(p[i]);
                    if (b >= bin_low && b <= bin_high) local.push_back(p[i]);
                }
            }
            std::lock_guard lock(merge_mutex);
            candidates.insert(candidates.end(), local.begin(), local.end());
        },
        stripes_for(plane.rows));

    const auto low_position = candidates.begin() + (rank_low - before_low);
    std::nth_element(candidates.begin(), low_position, candidates.end());
    const double low_value = *low_position;
    const double high_value = rank_high == rank_low ? low_value : *std::min_element(low_position + 1, candidates.end());
    return _trace.result((low_value + high_value) / 2);
}

double mean_absolute_deviation(const cv::Mat& plane, double centre) {
    NL_TRACE(arrays::shape_text(plane), centre);
    CV_Assert(plane.depth() == CV_32F && plane.dims == 2 && plane.channels() == 1);
    const float c = static_cast<float>(centre);
    double sum = 0;
    long long n = 0;
    std::mutex merge_mutex;
    cv::parallel_for_(
        cv::Range(0, plane.rows),
        [&](const cv::Range& rows) {
            double local_sum = 0;
            long long local_n = 0;
            for (int r = rows.start; r < rows.end; ++r) {
                const float* p = plane.ptr<float>(r);
                for (int i = 0; i < plane.cols; ++i) {
                    if (!std::isfinite(p[i])) continue;
                    local_sum += std::fabs(p[i] - c);
                    ++local_n;
                }
            }
            std::lock_guard lock(merge_mutex);
            sum += local_sum;
            n += local_n;
        },
        stripes_for(plane.rows));
    return _trace.result(n == 0 ? 0.0 : sum / static_cast<double>(n));
}

namespace {

// What one pass learns about the finite values of a plane, given the bracket low … high.
struct BracketPass {
    float minimum = std::numeric_limits<float>::infinity();
    float maximum = -std::numeric_limits<float>::infinity();
    long long count = 0;
    long long below = 0;        // finite values under low
    long long above = 0;        // finite values over high
    double below_depth = 0;     // sum of low - v over them
    double above_height = 0;    // sum of v - high over them
    std::vector<float> inside;  // the values within low … high, inclusive

    void merge(const BracketPass& other) {
        minimum = std::min(minimum, other.minimum);
        maximum = std::max(maximum, other.maximum);
        count += other.count;
        below += other.below;
        above += other.above;
        below_depth += other.below_depth;
        above_height += other.above_height;
        inside.insert(inside.end(), other.inside.begin(), other.inside.end());
    }

    void add(float v, float low, float high) {
        if (!std::isfinite(v)) return;
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
        ++count;
        if (v < low)
            ++below, below_depth += low - v;
        else if (v > high)
            ++above, above_height += v - high;
        else
            inside.push_back(v);
    }
};

// low and high are finite, so NaN and the infinities never fall inside the bracket.
void scan_row(const float* values, int n, float low, float high, BracketPass& pass) {
    int i = 0;
#if CV_SIMD
    constexpr int lanes = cv::v_float32::nlanes;
    const cv::v_float32 v_low = cv::vx_setall_f32(low), v_high = cv::vx_setall_f32(high),
                        v_inf = cv::vx_setall_f32(std::numeric_limits<float>::infinity()),
                        v_minus_inf = cv::vx_setall_f32(-std::numeric_limits<float>::infinity()),
                        v_zero = cv::vx_setzero_f32();
    cv::v_float32 v_min = v_inf, v_max = v_minus_inf;
    cv::v_int32 v_count = cv::vx_setzero_s32(), v_below = v_count, v_above = v_count;
    float lane_sums[lanes];
    while (i + lanes <= n) {
        cv::v_float32 v_depth = v_zero, v_height = v_zero;
        for (const int chunk_end = std::min(n - lanes, i + CHUNK); i <= chunk_end; i += lanes) {
            const cv::v_float32 v = cv::vx_load(values + i);
            const cv::v_float32 finite = cv::v_abs(v) < v_inf;  // false for NaN
            v_min = cv::v_min(v_min, cv::v_select(finite, v, v_inf));
            v_max = cv::v_max(v_max, cv::v_select(finite, v, v_minus_inf));
            const cv::v_float32 below = finite & (v < v_low), above = finite & (v > v_high);
            // A true mask is all ones, -1 as an integer.
            v_count -= cv::v_reinterpret_as_s32(finite);
            v_below -= cv::v_reinterpret_as_s32(below);
            v_above -= cv::v_reinterpret_as_s32(above);
            v_depth += cv::v_select(below, v_low - v, v_zero);
            v_height += cv::v_select(above, v - v_high, v_zero);
            if (cv::v_check_any((v >= v_low) & (v <= v_high)))
                for (int k = 0; k < lanes; ++k)
                    if (values[i + k] >= low && values[i + k] <= high) pass.inside.push_back(values[i + k]);
        }
        cv::v_store(lane_sums, v_depth);
        for (float sum : lane_sums) pass.below_depth += sum;
        cv::v_store(lane_sums, v_height);
        for (float sum : lane_sums) pass.above_height += sum;
    }
    pass.minimum = std::min(pass.minimum, cv::v_reduce_min(v_min));
    pass.maximum = std::max(pass.maximum, cv::v_reduce_max(v_max));
    pass.count += cv::v_reduce_sum(v_count);
    pass.below += cv::v_reduce_sum(v_below);
    pass.above += cv::v_reduce_sum(v_above);
#endif
    for (; i < n; ++i) pass.add(values[i], low, high);
}

// The values of ranks first and last (sorted order) among the finite values of the sample.
std::pair<float, float> sample_bracket(const cv::Mat& plane) {
    const std::size_t total = plane.total();
    const std::size_t stride = std::max<std::size_t>(1, total / SAMPLE_SIZE);
    std::vector<float> sample;
    sample.reserve(total / stride + 1);
    for (std::size_t i = 0; i < total; i += stride) {
        const float v = plane.ptr<float>(static_cast<int>(i / plane.cols))[i % plane.cols];
        if (std::isfinite(v)) sample.push_back(v);
    }
    if (sample.empty()) return {0.f, 0.f};
    const double last = static_cast<double>(sample.size() - 1);
    const auto at_rank = [&sample](double rank) {
        const auto nth = sample.begin() + static_cast<std::ptrdiff_t>(rank);
        std::nth_element(sample.begin(), nth, sample.end());
        return *nth;
    };
    return {at_rank(std::floor(last * (0.5 - BRACKET))), at_rank(std::ceil(last * (0.5 + BRACKET)))};
}

}  // namespace

QString to_trace_text(const ChannelStatistics& statistics) {
    return QStringLiteral("range %1 … %2 of %3, median %4, average deviation %5")
        .arg(statistics.range.minimum)
        .arg(statistics.range.maximum)
        .arg(statistics.range.count)
        .arg(statistics.median)
        .arg(statistics.avg_dev);
}

namespace {

// A plane's bracket and what the pass over it learnt.
struct PlanePass {
    float low = 0;
    float high = 0;
    BracketPass pass;
};

// The pass over a plane, given its bracket from sample_bracket.
PlanePass bracket_pass(const cv::Mat& plane, std::pair<float, float> bracket) {
    CV_Assert(plane.depth() == CV_32F && plane.dims == 2 && plane.channels() == 1);
    PlanePass found;
    std::tie(found.low, found.high) = bracket;
    const float low = found.low;
    const float high = found.high;
    const int stripes = stripes_for(plane.rows);
    std::vector<BracketPass> parts(static_cast<std::size_t>(stripes));
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            BracketPass& part = parts[static_cast<std::size_t>(stripe)];
            for (int r = plane.rows * stripe / stripes; r < plane.rows * (stripe + 1) / stripes; ++r)
                scan_row(plane.ptr<float>(r), plane.cols, low, high, part);
        }
    });
    for (const BracketPass& part : parts) found.pass.merge(part);
    return found;
}

// The median from the values gathered inside the bracket, and the deviations from the pass's sums.
ChannelStatistics statistics_from(const cv::Mat& plane, PlanePass& found) {
    BracketPass& pass = found.pass;
    const double low = found.low;
    const double high = found.high;
    const ValueRange range{pass.minimum, pass.maximum, pass.count};
    if (pass.count == 0) return ChannelStatistics{range, std::numeric_limits<double>::quiet_NaN(), 0.0};
    const auto rank_low = static_cast<std::size_t>((pass.count - 1) / 2);
    const auto rank_high = static_cast<std::size_t>(pass.count / 2);
    const auto first_inside = static_cast<std::size_t>(pass.below);
    if (rank_low < first_inside || rank_high >= first_inside + pass.inside.size()) {
        const double median = finite_median(plane, range);
        return ChannelStatistics{range, median, mean_absolute_deviation(plane, median)};
    }
    const auto [low_value, next_value] = values_of_rank_and_next(pass.inside, rank_low - first_inside);
    const double median = (static_cast<double>(low_value) + (rank_high == rank_low ? low_value : next_value)) / 2;
    // |v - median| split at the bracket: below it (median - low) + (low - v), above it
    // (v - high) + (high - median); sums of small positive terms, no cancellation.
    double deviations = pass.below_depth + static_cast<double>(pass.below) * (median - low) + pass.above_height +
                        static_cast<double>(pass.above) * (high - median);
    for (float v : pass.inside) deviations += std::fabs(v - median);
    return ChannelStatistics{range, median, deviations / static_cast<double>(pass.count)};
}

}  // namespace

ChannelStatistics channel_statistics(const cv::Mat& plane) {
    NL_TRACE(arrays::shape_text(plane));
    PlanePass found = bracket_pass(plane, sample_bracket(plane));
    return _trace.result(statistics_from(plane, found));
}

std::vector<ChannelStatistics> channel_statistics(const std::vector<cv::Mat>& planes) {
    NL_TRACE(planes.size());
    // Each pass runs on every core; the selections after them, one per plane, run side by side.
    std::vector<PlanePass> found;
    found.reserve(planes.size());
    // The samples' selections are serial each, and as independent as the planes.
    std::vector<std::pair<float, float>> brackets(planes.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(planes.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) brackets[k] = sample_bracket(planes[k]);
    });
    for (std::size_t k = 0; k < planes.size(); ++k) found.push_back(bracket_pass(planes[k], brackets[k]));
    std::vector<ChannelStatistics> statistics(planes.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(planes.size())), [&](const cv::Range& range) {
        for (int k = range.start; k < range.end; ++k) statistics[k] = statistics_from(planes[k], found[k]);
    });
    return statistics;
}

}  // namespace nightloom
