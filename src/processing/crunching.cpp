/*
 * Counts 16-bit samples into equal bins and measures the finite values of float arrays: extremes,
 * median and mean absolute deviation. The passes over pixels run in stripes of rows on OpenCV's
 * threads; each stripe fills its own partial result and adds it to the shared one under a mutex.
 * The median needs the range of the same plane beforehand, and the deviation takes its centre from
 * the caller. The display histograms build on the plain 16-bit counts and then remove the two end
 * peaks.
 */
#include "crunching.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "processing/pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.crunching";

// Selection works on the values of one bin only: 2^14 bins keep that bin to a few percent of
// a real sky at most, while the per-thread counts stay in the cache.
constexpr int SELECTION_BINS = 1 << 14;

// Enough stripes for both cores to stay busy when one stripe runs slower.
int stripes_for(int rows) { return std::max(1, std::min(rows, cv::getNumThreads() * 4)); }

// Bins of the selection histogram in float arithmetic: monotonic in v, so every value of a
// bin is at most every value of the next bin.
struct SelectionBins {
    float low;
    float scale;
    // The highest value scales to about SELECTION_BINS, one past the last bin, so it is held back:
    // over 0 to 1 the scale is 16384, and v = 1 gives 16384, then 16383. There is no such limit
    // below, so v must not be less than low.
    int index_of(float v) const { return std::min(SELECTION_BINS - 1, static_cast<int>((v - low) * scale)); }
};
}  // namespace

// high has to be greater than low, because the scale divides by their difference.
EqualBins::EqualBins(int bin_count, double low, double high)
    : _count(bin_count), _low(low), _high(high), _norm(bin_count / (high - low)) {}

// The end edge is returned as given rather than computed, so rounding cannot put it slightly off
// high.
double EqualBins::edge(int i) const {
    if (i >= _count) return _high;
    return _low + i * ((_high - _low) / _count);
}

int EqualBins::index_of(double v) const {
    // Written as a negated "inside" test so that NaN, which fails every comparison, also gives -1
    // and never reaches the cast to int.
    if (!(v >= _low && v <= _high)) return -1;
    int index = std::min(static_cast<int>((v - _low) * _norm), _count - 1);
    // The scaled index may land one off next to an edge; the edges decide.
    if (v < edge(index)) --index;
    else if (index != _count - 1 && v >= edge(index + 1)) ++index;
    // With 512 bins over 0 to 65535 a bin is about 127.998 wide: 127 scales to 0.99 and stays in
    // bin 0, 128 scales to just over 1 and goes to bin 1, and 65535 scales to 512 and is held at
    // bin 511.
    return index;
}

// Colour has to come as interleaved channels of a 2-D array; a 3-D array is refused even when its
// samples are 16-bit. The result holds one histogram per channel, in channel order.
std::vector<std::vector<int>> count_16_bit_values(const cv::Mat& data, int bin_count) {
    NL_TRACE(bin_count);
    if (data.depth() != CV_16U || data.dims != 2)
        throw ProcessingError(QStringLiteral("Histograms need 2-D unsigned 16-bit data, got %1 %2")
                                  .arg(arrays::shape_text(data), arrays::dtype_name(data)));
    const int channels = data.channels();
    // Every 16-bit value is counted once into its own slot, then the per_value are folded into the
    // bins: the hot loop is a plain increment whatever the bin count.
    std::vector<std::vector<int>> per_value(channels, std::vector<int>(65536, 0));
    std::mutex merge_mutex;
    cv::parallel_for_(cv::Range(0, data.rows), [&](const cv::Range& rows) {
        // Counts private to this call let the pixel loop run without a lock; the mutex is held
        // only while they are added up.
        std::vector<std::vector<int>> local(channels, std::vector<int>(65536, 0));
        for (int r = rows.start; r < rows.end; ++r) {
            const auto* p = data.ptr<std::uint16_t>(r);
            const int n = data.cols * channels;
            if (channels == 1) {
                int* counts = local[0].data();
                for (int i = 0; i < n; ++i) ++counts[p[i]];
            } else {
                for (int i = 0; i < n; i += channels)
                    for (int c = 0; c < channels; ++c) ++local[c][p[i + c]];
            }
        }
        std::lock_guard lock(merge_mutex);
        for (int c = 0; c < channels; ++c)
            for (int v = 0; v < 65536; ++v) per_value[c][v] += local[c][v];
    }, stripes_for(data.rows));

    // The bins span the whole 16-bit range, so index_of finds a bin for each of the 65536 values
    // and its -1 cannot become an index below.
    const EqualBins bins(bin_count, 0, 65535);
    std::vector<int> bin_of(65536);
    for (int v = 0; v < 65536; ++v) bin_of[v] = bins.index_of(v);
    std::vector<std::vector<int>> histograms(channels, std::vector<int>(bin_count, 0));
    for (int c = 0; c < channels; ++c)
        for (int v = 0; v < 65536; ++v) histograms[c][bin_of[v]] += per_value[c][v];
    return histograms;
}

std::shared_ptr<HistogramContainer> compute_histograms_for_display(const cv::Mat& data, int bin_count) {
    NL_TRACE(arrays::shape_text(data), bin_count);
    const bool colour_last = data.dims == 3 && data.size[2] == 3;
    auto container = std::make_shared<HistogramContainer>();
    // The histograms belong to a temporary that lives as long as the loop, so each can be changed
    // in place and then moved into the container.
    for (std::vector<int>& histogram :
         count_16_bit_values(colour_last ? arrays::as_interleaved(data) : data, bin_count)) {
        // The two end peaks go before the maximum is taken: {900, 5, 7, 0, 3, 0} becomes {0, 5, 7,
        // 0, 0, 0} with a maximum of 7. If nothing but bin 0 was filled, the search finds no bin
        // and the histogram stays all zero.
        histogram.front() = 0;
        const auto last_filled = std::find_if(histogram.rbegin(), histogram.rend(), [](int n) { return n != 0; });
        if (last_filled != histogram.rend()) *last_filled = 0;
        // One maximum over all channels. It has to be read before the histogram is moved away.
        container->global_maximum =
            std::max<long long>(container->global_maximum, *std::max_element(histogram.begin(), histogram.end()));
        container->add_histogram(std::move(histogram));
    }
    return container;
}

ValueRange finite_range(const cv::Mat& data) {
    NL_TRACE(arrays::shape_text(data));
    CV_Assert(data.depth() == CV_32F);
    const cv::Mat rows = as_rows(data);
    // Starting from reversed infinities lets the first finite value replace both ends. An array
    // without one keeps them with a count of 0, so callers must check count before using the ends.
    ValueRange total{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0};
    std::mutex merge_mutex;
    cv::parallel_for_(cv::Range(0, rows.rows), [&](const cv::Range& range) {
        float low = std::numeric_limits<float>::infinity();
        float high = -std::numeric_limits<float>::infinity();
        long long count = 0;
        for (int r = range.start; r < range.end; ++r) {
            const float* p = rows.ptr<float>(r);
            for (int i = 0; i < rows.cols; ++i) {
                const float v = p[i];
                // NaN and both infinities are left out of the range and the count alike.
                if (!std::isfinite(v)) continue;
                low = std::min(low, v);
                high = std::max(high, v);
                ++count;
            }
        }
        std::lock_guard lock(merge_mutex);
        total.minimum = std::min<double>(total.minimum, low);
        total.maximum = std::max<double>(total.maximum, high);
        total.count += count;
    }, stripes_for(rows.rows));
    return total;
}

// The median without sorting or copying the whole plane: one pass counts values per bin, a second
// collects just the bins around the middle. range must cover this plane's finite values, as
// finite_range returns it, because its minimum and maximum place the bins.
double finite_median(const cv::Mat& plane, const ValueRange& range) {
    NL_TRACE(arrays::shape_text(plane));
    CV_Assert(plane.depth() == CV_32F && plane.dims == 2 && plane.channels() == 1);
    if (range.count == 0) return std::numeric_limits<double>::quiet_NaN();
    // A flat plane has no width to divide into bins; the scale below would divide by zero.
    if (range.minimum == range.maximum) return range.minimum;

    // First pass: how many finite values fall into each fine bin.
    const SelectionBins bins{static_cast<float>(range.minimum),
                             static_cast<float>(SELECTION_BINS / (range.maximum - range.minimum))};
    std::vector<long long> counts(SELECTION_BINS, 0);
    std::mutex merge_mutex;
    cv::parallel_for_(cv::Range(0, plane.rows), [&](const cv::Range& rows) {
        std::vector<int> local(SELECTION_BINS, 0);
        for (int r = rows.start; r < rows.end; ++r) {
            const float* p = plane.ptr<float>(r);
            for (int i = 0; i < plane.cols; ++i)
                if (std::isfinite(p[i])) ++local[bins.index_of(p[i])];
        }
        std::lock_guard lock(merge_mutex);
        for (int b = 0; b < SELECTION_BINS; ++b) counts[b] += local[b];
    }, stripes_for(plane.rows));

    // The two middle ranks (equal for an odd count) and the bins that hold them.
    long long n = 0;
    for (long long c : counts) n += c;
    // Ranks count from 0: five values give 2 and 2, six give 2 and 3.
    const long long rank_low = (n - 1) / 2;
    const long long rank_high = n / 2;
    // Walks to the bin where the running count passes the rank; before_low is the number of values
    // in earlier bins. With counts {3, 0, 3} the ranks are 2 and 3: the low one stays in bin 0,
    // the high one passes the empty bin and stops at bin 2 with before_high 3.
    int bin_low = 0;
    long long before_low = 0;
    while (before_low + counts[bin_low] <= rank_low) before_low += counts[bin_low++];
    int bin_high = bin_low;
    long long before_high = before_low;
    while (before_high + counts[bin_high] <= rank_high) before_high += counts[bin_high++];

    // Second pass: only the values of those bins (and of the empty bins between them).
    std::vector<float> candidates;
    candidates.reserve(static_cast<std::size_t>(before_high + counts[bin_high] - before_low));
    cv::parallel_for_(cv::Range(0, plane.rows), [&](const cv::Range& rows) {
        std::vector<float> local;
        for (int r = rows.start; r < rows.end; ++r) {
            const float* p = plane.ptr<float>(r);
            for (int i = 0; i < plane.cols; ++i) {
                if (!std::isfinite(p[i])) continue;
                // Must be the same binning as in the first pass, otherwise the candidates would
                // not match the counts that the ranks are offset by.
                const int b = bins.index_of(p[i]);
                if (b >= bin_low && b <= bin_high) local.push_back(p[i]);
            }
        }
        std::lock_guard lock(merge_mutex);
        candidates.insert(candidates.end(), local.begin(), local.end());
    }, stripes_for(plane.rows));

    // The candidates lack the values of the earlier bins, so the rank is shifted down by their
    // number. The order in which stripes append does not matter, as the selection reorders them.
    const auto low_position = candidates.begin() + (rank_low - before_low);
    std::nth_element(candidates.begin(), low_position, candidates.end());
    const double low_value = *low_position;
    // After nth_element nothing behind low_position is smaller than it, so the least value there
    // is the next rank.
    const double high_value =
        rank_high == rank_low ? low_value : *std::min_element(low_position + 1, candidates.end());
    return _trace.result((low_value + high_value) / 2);
}

// Averages the distance of the finite values from centre. A plane without any gives 0, even if
// centre is the NaN that finite_median returns for such a plane.
double mean_absolute_deviation(const cv::Mat& plane, double centre) {
    NL_TRACE(arrays::shape_text(plane), centre);
    CV_Assert(plane.depth() == CV_32F && plane.dims == 2 && plane.channels() == 1);
    const float c = static_cast<float>(centre);
    double sum = 0;
    long long n = 0;
    std::mutex merge_mutex;
    cv::parallel_for_(cv::Range(0, plane.rows), [&](const cv::Range& rows) {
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
    }, stripes_for(plane.rows));
    return _trace.result(n == 0 ? 0.0 : sum / static_cast<double>(n));
}

// Views the array as a 2-D single-channel matrix over the same memory, so that stripes of rows
// suit any layout. The data has to be continuous, since a reshape across dimensions cannot step
// over gaps between rows.
cv::Mat as_rows(const cv::Mat& array) {
    CV_Assert(array.isContinuous() && array.dims >= 2);
    if (array.dims == 2) return array.reshape(1);
    int last = array.size[array.dims - 1] * array.channels();
    // A colour axis at the end makes rows too short to be worth a task each.
    if (last <= 4) last *= array.size[array.dims - 2];
    // A 3000 by 4000 by 3 array has last = 3, widened to 12000, and gives 3000 rows of 12000; a 3
    // by 3000 by 4000 array keeps last = 4000 and gives 9000 rows.
    const int sizes[] = {static_cast<int>(array.total() * array.channels() / last), last};
    return array.reshape(1, 2, sizes);
}

}  // namespace nightloom
