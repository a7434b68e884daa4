#pragma once
// Histograms shared by the enhancement and display stages: equal bins as the display draws
// them, counted in one pass over the 16-bit pixels.

#include "model/histogram_container.h"
#include "model/image.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace nightloom {

// bin_count equal bins over low … high, edges placed as an evenly spaced sequence of
// bin_count + 1 values; bin i holds edge(i) <= v < edge(i + 1), the last bin also holds high.
class EqualBins {
public:
    EqualBins(int bin_count, double low, double high);

    int count() const { return _count; }
    // Lower edge of bin i; edge(count()) is high.
    double edge(int i) const;
    // The bin of v, or -1 when v lies outside low … high or is not a number.
    int index_of(double v) const;

private:
    int _count;
    double _low;
    double _high;
    double _norm;
};

// Pixels with at least one channel at the end of the 16-bit range: data that levels or a
// stretch threw away.
struct ClippedPixels {
    long long black = 0;  // a channel at 0
    long long white = 0;  // a channel at 65535
};

// Histograms of unsigned 16-bit samples (1 to 4 interleaved channels), counted row by row, so
// that a pass making the samples counts them as it goes; partial counts of several threads merge.
class SixteenBitCounts {
public:
    SixteenBitCounts(int channels, int bin_count);

    void add_row(const std::uint16_t* samples, int cols);
    void merge(const SixteenBitCounts& other);
    std::vector<std::vector<int>> histograms() const;
    const ClippedPixels& clipped() const { return _clipped; }

private:
    int _channels;
    int _bin_count;
    std::shared_ptr<const std::vector<std::uint16_t>> _bin_of;
    // Several copies of each channel's counts, see add_row.
    std::vector<int> _counts;
    ClippedPixels _clipped;
};

// One histogram per channel of unsigned 16-bit data (a 2-D array of 1 to 4 interleaved
// channels), bin_count equal bins over 0 … 65535; the clipped pixels counted on the way when
// asked for.
std::vector<std::vector<int>> count_16_bit_values(const cv::Mat& data, int bin_count, ClippedPixels* clipped = nullptr);

// Histograms as the display draws them, from a result in the output layout (grey: rows by
// columns; colour: rows by columns by 3, unsigned 16-bit): in each, bin 0 and the last
// non-empty bin are cleared, so the black borders and the saturated stars do not flatten the rest.
std::shared_ptr<HistogramContainer> compute_histograms_for_display(const Image& result, int bin_count);
// The same from counts already made; pixel_count: the pixels counted.
std::shared_ptr<HistogramContainer> display_histograms(const SixteenBitCounts& counts, long long pixel_count);

}  // namespace nightloom
