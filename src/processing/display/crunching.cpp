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

std::vector<std::vector<int>> count_16_bit_values(const cv::Mat& data, int bin_count, ClippedPixels* clipped) {
    NL_TRACE(bin_count);
    if (data.depth() != CV_16U || data.dims != 2)
        throw ProcessingError(QStringLiteral("Histograms need 2-D unsigned 16-bit data, got %1 %2")
                                  .arg(arrays::shape_text(data), arrays::dtype_name(data)));
    const int channels = data.channels();
    // Every 16-bit value is counted once into its own slot, then the per_value are folded into the
    // bins: the hot loop is a plain increment whatever the bin count.
    std::vector<std::vector<int>> per_value(channels, std::vector<int>(65536, 0));
    ClippedPixels clipped_total;
    std::mutex merge_mutex;
    cv::parallel_for_(
        cv::Range(0, data.rows),
        [&](const cv::Range& rows) {
            std::vector<std::vector<int>> local(channels, std::vector<int>(65536, 0));
            ClippedPixels local_clipped;
            for (int r = rows.start; r < rows.end; ++r) {
                const auto* p = data.ptr<std::uint16_t>(r);
                const int n = data.cols * channels;
                if (channels == 1) {
                    int* counts = local[0].data();
                    for (int i = 0; i < n; ++i) ++counts[p[i]];
                } else {
                    for (int i = 0; i < n; i += channels) {
                        std::uint16_t low = 65535, high = 0;
                        for (int c = 0; c < channels; ++c) {
                            ++local[c][p[i + c]];
                            low = std::min(low, p[i + c]);
                            high = std::max(high, p[i + c]);
                        }
                        local_clipped.black += low == 0;
                        local_clipped.white += high == 65535;
                    }
                }
            }
            std::lock_guard lock(merge_mutex);
            for (int c = 0; c < channels; ++c)
                for (int v = 0; v < 65536; ++v) per_value[c][v] += local[c][v];
            clipped_total.black += local_clipped.black;
            clipped_total.white += local_clipped.white;
        },
        stripes_for(data.rows));
    if (channels == 1) clipped_total = {per_value[0].front(), per_value[0].back()};
    if (clipped) *clipped = clipped_total;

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
    ClippedPixels clipped;
    const cv::Mat channels = colour_last ? arrays::as_interleaved(data) : data;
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
