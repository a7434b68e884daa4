/*
 * Counts 16-bit samples into equal bins and, in the same pass, the pixels with a channel at either
 * end of the range. Rows enter a SixteenBitCounts through add_row, partial counts of other threads
 * through merge, and histograms() then sums its internal copies into one histogram per channel.
 * The lookup tables from value to bin are shared by all counters with the same bin count. Counts
 * made here from an image or elsewhere during another pass end in the same display step, which
 * removes the end peaks.
 */
#include "crunching.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "model/histogram_container.h"
#include "workers/pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.crunching";

// Enough stripes for both cores to stay busy when one stripe runs slower.
int stripes_for(int rows) { return std::max(1, std::min(rows, cv::getNumThreads() * 4)); }
}  // namespace

// high must exceed low, or the scale has no valid divisor.
EqualBins::EqualBins(int bin_count, double low, double high)
    : _count(bin_count), _low(low), _high(high), _norm(bin_count / (high - low)) {}

double EqualBins::edge(int i) const {
    if (i >= _count) return _high;
    return _low + i * ((_high - _low) / _count);
}

int EqualBins::index_of(double v) const {
    // The negated test also turns NaN away, before it could reach the cast to int.
    if (!(v >= _low && v <= _high)) return -1;
    // v equal to high scales to _count, so it is held in the last bin.
    int index = std::min(static_cast<int>((v - _low) * _norm), _count - 1);
    // The scaled index may land one off next to an edge; the edges decide.
    if (v < edge(index))
        --index;
    else if (index != _count - 1 && v >= edge(index + 1))
        ++index;
    return index;
}

namespace {

// Pixels side by side go into different copies of the counts: a sky repeats its levels, and
// increments of one counter one after another would each wait for the last.
constexpr int COUNT_COPIES = 4;

// Each 16-bit value's bin, looked up: the edges decide as EqualBins places them, and the hot
// loop is a load and an increment whatever the bin count. Made once per bin count: every
// result counts into the same 512 bins.
std::shared_ptr<const std::vector<std::uint16_t>> bin_table(int bin_count) {
    // Counters are constructed inside parallel stripes, so the lookup and the first filling of a
    // table are guarded. The lock is not needed for reading a table afterwards, because it is
    // const once stored.
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const std::vector<std::uint16_t>>> tables;
    std::lock_guard lock(mutex);
    auto& table = tables[bin_count];
    if (!table) {
        const EqualBins bins(bin_count, 0, 65535);
        auto made = std::make_shared<std::vector<std::uint16_t>>(65536);
        // Each 16-bit value lies within the bins' range, so -1 does not occur here. The bin index
        // must fit 16 bits, which limits bin_count to 65536.
        for (int v = 0; v < 65536; ++v) (*made)[v] = static_cast<std::uint16_t>(bins.index_of(v));
        table = std::move(made);
    }
    return table;
}

SixteenBitCounts counted(const cv::Mat& data, int bin_count) {
    if (data.depth() != CV_16U || data.dims != 2)
        throw ProcessingError(QStringLiteral("Histograms need 2-D unsigned 16-bit data, got %1 %2")
                                  .arg(arrays::shape_text(data), arrays::dtype_name(data)));
    SixteenBitCounts counts(data.channels(), bin_count);
    std::mutex merge_mutex;
    cv::parallel_for_(
        cv::Range(0, data.rows),
        [&](const cv::Range& rows) {
            // Each call fills its own counter and takes the lock once, after its last row.
            SixteenBitCounts local(data.channels(), bin_count);
            for (int r = rows.start; r < rows.end; ++r) local.add_row(data.ptr<std::uint16_t>(r), data.cols);
            std::lock_guard lock(merge_mutex);
            counts.merge(local);
        },
        stripes_for(data.rows));
    return counts;
}

}  // namespace

// One block of zeroed counters holds all copies: three channels and 512 bins take 4 * 3 * 512 =
// 6144 of them.
SixteenBitCounts::SixteenBitCounts(int channels, int bin_count)
    : _channels(channels),
      _bin_count(bin_count),
      _bin_of(bin_table(bin_count)),
      _counts(static_cast<std::size_t>(COUNT_COPIES) * channels * bin_count, 0) {}

// Adds one row of cols pixels, with the channels of a pixel side by side. Grey and three-channel
// rows have loops of their own; other channel counts go entirely through the last loop.
void SixteenBitCounts::add_row(const std::uint16_t* p, int cols) {
    const int channels = _channels;
    const std::uint16_t* bin = _bin_of->data();
    // Copies are the outer order and channels the inner: with three channels and 512 bins, copy 1
    // of channel 2 starts at (1 * 3 + 2) * 512 = 2560. histograms() relies on the same layout.
    const auto table = [&](int copy, int channel) {
        return _counts.data() + static_cast<std::size_t>(copy * channels + channel) * _bin_count;
    };
    if (channels == 1) {
        int* t[COUNT_COPIES];
        for (int k = 0; k < COUNT_COPIES; ++k) t[k] = table(k, 0);
        long long black = 0, white = 0;
        for (int i = 0; i < cols; ++i) {
            ++t[i % COUNT_COPIES][bin[p[i]]];
            black += p[i] == 0;
            white += p[i] == 65535;
        }
        _clipped.black += black;
        _clipped.white += white;
        return;
    }
    int i = 0;
    if (channels == 3) {
        int* t[COUNT_COPIES][3];
        for (int k = 0; k < COUNT_COPIES; ++k)
            for (int c = 0; c < 3; ++c) t[k][c] = table(k, c);
        long long black = 0, white = 0;
        // Whole groups of four pixels only, so i + k stays inside the row. With 10 columns this
        // takes pixels 0 to 7 and leaves i at 8 for the loop below.
        for (; i + COUNT_COPIES <= cols; i += COUNT_COPIES) {
            for (int k = 0; k < COUNT_COPIES; ++k) {
                const std::uint16_t* pixel = p + 3 * (i + k);
                ++t[k][0][bin[pixel[0]]];
                ++t[k][1][bin[pixel[1]]];
                ++t[k][2][bin[pixel[2]]];
                // The tests are joined so that a pixel counts once however many of its channels
                // are at 0. A pixel with one channel at 0 and another at 65535 counts as both
                // black and white.
                black += (pixel[0] == 0) | (pixel[1] == 0) | (pixel[2] == 0);
                white += (pixel[0] == 65535) | (pixel[1] == 65535) | (pixel[2] == 65535);
            }
        }
        _clipped.black += black;
        _clipped.white += white;
    }
    for (; i < cols; ++i) {
        const std::uint16_t* pixel = p + static_cast<std::ptrdiff_t>(i) * channels;
        bool black = false, white = false;
        for (int c = 0; c < channels; ++c) {
            // Which copy takes a pixel does not affect the result, since the copies are summed at
            // the end.
            ++table(i % COUNT_COPIES, c)[bin[pixel[c]]];
            black |= pixel[c] == 0;
            white |= pixel[c] == 65535;
        }
        _clipped.black += black;
        _clipped.white += white;
    }
}

// Both counters must have the same channels and bin count: the tables are added slot by slot,
// without a check.
void SixteenBitCounts::merge(const SixteenBitCounts& other) {
    for (std::size_t i = 0; i < _counts.size(); ++i) _counts[i] += other._counts[i];
    _clipped.black += other._clipped.black;
    _clipped.white += other._clipped.white;
}

std::vector<std::vector<int>> SixteenBitCounts::histograms() const {
    std::vector<std::vector<int>> histograms(_channels, std::vector<int>(_bin_count, 0));
    for (int k = 0; k < COUNT_COPIES; ++k)
        for (int c = 0; c < _channels; ++c)
            for (int b = 0; b < _bin_count; ++b)
                histograms[c][b] += _counts[static_cast<std::size_t>(k * _channels + c) * _bin_count + b];
    return histograms;
}

std::vector<std::vector<int>> count_16_bit_values(const cv::Mat& data, int bin_count, ClippedPixels* clipped) {
    NL_TRACE(bin_count);
    const SixteenBitCounts counts = counted(data, bin_count);
    // The clipped counts are replaced, not added to what the caller held.
    if (clipped) *clipped = counts.clipped();
    return counts.histograms();
}

std::shared_ptr<HistogramContainer> display_histograms(const SixteenBitCounts& counts, long long pixel_count) {
    auto container = std::make_shared<HistogramContainer>();
    for (std::vector<int>& histogram : counts.histograms()) {
        // Only the histogram loses its end bins; the clipped counts were made from the pixels and
        // keep their full numbers. {900, 5, 7, 0, 3, 0} becomes {0, 5, 7, 0, 0, 0}.
        histogram.front() = 0;
        const auto last_filled = std::find_if(histogram.rbegin(), histogram.rend(), [](int n) { return n != 0; });
        if (last_filled != histogram.rend()) *last_filled = 0;
        // The maximum spans all channels and is read before the histogram is moved into the
        // container.
        container->global_maximum =
            std::max<long long>(container->global_maximum, *std::max_element(histogram.begin(), histogram.end()));
        container->add_histogram(std::move(histogram));
    }
    container->pixel_count = pixel_count;
    container->black_clipped = counts.clipped().black;
    container->white_clipped = counts.clipped().white;
    return container;
}

std::shared_ptr<HistogramContainer> compute_histograms_for_display(const Image& result, int bin_count) {
    NL_TRACE(&result, bin_count);
    const cv::Mat channels = result.as_channels();
    // total() counts matrix elements, and an interleaved colour pixel is one element, so this is
    // the number of pixels, in the same unit as the clipped counts.
    return display_histograms(counted(channels, bin_count), static_cast<long long>(channels.total()));
}

}  // namespace nightloom
