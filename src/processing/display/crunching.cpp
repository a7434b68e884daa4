#include "crunching.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "model/histogram_container.h"
#include "workers/pipeline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.crunching";

// Enough stripes for both cores to stay busy when one stripe runs slower.
int stripes_for(int rows) { return std::max(1, std::min(rows, cv::getNumThreads() * 4)); }
}  // namespace

EqualBins::EqualBins(int bin_count, double low, double high)
    : _count(bin_count), _low(low), _high(high), _norm(bin_count / (high - low)) {}

double EqualBins::edge(int i) const {
    if (i >= _count) return _high;
    return _low + i * ((_high - _low) / _count);
}

int EqualBins::index_of(double v) const {
    if (!(v >= _low && v <= _high)) return -1;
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

// The counts of rows [begin, end) of data, COUNT_COPIES copies of channels histograms, and the
// clipped pixels among them.
void count_rows(const cv::Mat& data, int begin, int end, const std::vector<std::uint16_t>& bin_of, int bin_count,
                std::vector<int>& counts, ClippedPixels& clipped) {
    const int channels = data.channels();
    const std::uint16_t* bin = bin_of.data();
    const auto table = [&](int copy, int channel) {
        return counts.data() + static_cast<std::size_t>(copy * channels + channel) * bin_count;
    };
    for (int r = begin; r < end; ++r) {
        const auto* p = data.ptr<std::uint16_t>(r);
        if (channels == 1) {
            int* t[COUNT_COPIES];
            for (int k = 0; k < COUNT_COPIES; ++k) t[k] = table(k, 0);
            long long black = 0, white = 0;
            for (int i = 0; i < data.cols; ++i) {
                ++t[i % COUNT_COPIES][bin[p[i]]];
                black += p[i] == 0;
                white += p[i] == 65535;
            }
            clipped.black += black;
            clipped.white += white;
            continue;
        }
        int i = 0;
        if (channels == 3) {
            int* t[COUNT_COPIES][3];
            for (int k = 0; k < COUNT_COPIES; ++k)
                for (int c = 0; c < 3; ++c) t[k][c] = table(k, c);
            long long black = 0, white = 0;
            for (; i + COUNT_COPIES <= data.cols; i += COUNT_COPIES) {
                for (int k = 0; k < COUNT_COPIES; ++k) {
                    const std::uint16_t* pixel = p + 3 * (i + k);
                    ++t[k][0][bin[pixel[0]]];
                    ++t[k][1][bin[pixel[1]]];
                    ++t[k][2][bin[pixel[2]]];
                    black += (pixel[0] == 0) | (pixel[1] == 0) | (pixel[2] == 0);
                    white += (pixel[0] == 65535) | (pixel[1] == 65535) | (pixel[2] == 65535);
                }
            }
            clipped.black += black;
            clipped.white += white;
        }
        for (; i < data.cols; ++i) {
            const std::uint16_t* pixel = p + static_cast<std::ptrdiff_t>(i) * channels;
            bool black = false, white = false;
            for (int c = 0; c < channels; ++c) {
                ++table(i % COUNT_COPIES, c)[bin[pixel[c]]];
                black |= pixel[c] == 0;
                white |= pixel[c] == 65535;
            }
            clipped.black += black;
            clipped.white += white;
        }
    }
}

}  // namespace

std::vector<std::vector<int>> count_16_bit_values(const cv::Mat& data, int bin_count, ClippedPixels* clipped) {
    NL_TRACE(bin_count);
    if (data.depth() != CV_16U || data.dims != 2)
        throw ProcessingError(QStringLiteral("Histograms need 2-D unsigned 16-bit data, got %1 %2")
                                  .arg(arrays::shape_text(data), arrays::dtype_name(data)));
    const int channels = data.channels();
    // Each 16-bit value's bin, looked up: the edges decide as EqualBins places them, and the hot
    // loop is a load and an increment whatever the bin count.
    const EqualBins bins(bin_count, 0, 65535);
    std::vector<std::uint16_t> bin_of(65536);
    for (int v = 0; v < 65536; ++v) bin_of[v] = static_cast<std::uint16_t>(bins.index_of(v));
    const std::size_t table_size = static_cast<std::size_t>(COUNT_COPIES) * channels * bin_count;
    std::vector<int> counts(table_size, 0);
    ClippedPixels clipped_total;
    std::mutex merge_mutex;
    cv::parallel_for_(
        cv::Range(0, data.rows),
        [&](const cv::Range& rows) {
            std::vector<int> local(table_size, 0);
            ClippedPixels local_clipped;
            count_rows(data, rows.start, rows.end, bin_of, bin_count, local, local_clipped);
            std::lock_guard lock(merge_mutex);
            for (std::size_t i = 0; i < table_size; ++i) counts[i] += local[i];
            clipped_total.black += local_clipped.black;
            clipped_total.white += local_clipped.white;
        },
        stripes_for(data.rows));
    if (clipped) *clipped = clipped_total;
    std::vector<std::vector<int>> histograms(channels, std::vector<int>(bin_count, 0));
    for (int k = 0; k < COUNT_COPIES; ++k)
        for (int c = 0; c < channels; ++c)
            for (int b = 0; b < bin_count; ++b)
                histograms[c][b] += counts[static_cast<std::size_t>(k * channels + c) * bin_count + b];
    return histograms;
}

std::shared_ptr<HistogramContainer> compute_histograms_for_display(const Image& result, int bin_count) {
    NL_TRACE(&result, bin_count);
    auto container = std::make_shared<HistogramContainer>();
    ClippedPixels clipped;
    const cv::Mat channels = result.as_channels();
    for (std::vector<int>& histogram : count_16_bit_values(channels, bin_count, &clipped)) {
        histogram.front() = 0;
        const auto last_filled = std::find_if(histogram.rbegin(), histogram.rend(), [](int n) { return n != 0; });
        if (last_filled != histogram.rend()) *last_filled = 0;
        container->global_maximum =
            std::max<long long>(container->global_maximum, *std::max_element(histogram.begin(), histogram.end()));
        container->add_histogram(std::move(histogram));
    }
    container->pixel_count = static_cast<long long>(channels.total());
    container->black_clipped = clipped.black;
    container->white_clipped = clipped.white;
    return container;
}

}  // namespace nightloom
