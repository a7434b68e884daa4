#pragma once
// Number crunching shared by the enhancement and display stages: equal-bin histograms as the
// display draws them, and the per-channel statistics of the autostretch, each computed in as
// few passes over the pixels as the arithmetic allows.

#include "model/histogram_container.h"
#include "model/image.h"

#include <QString>

#include <opencv2/core.hpp>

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

// One histogram per channel of unsigned 16-bit data (a 2-D array of 1 to 4 interleaved
// channels), bin_count equal bins over 0 … 65535; the clipped pixels counted on the way when
// asked for.
std::vector<std::vector<int>> count_16_bit_values(const cv::Mat& data, int bin_count, ClippedPixels* clipped = nullptr);

// Histograms as the display draws them, from a result in the output layout (grey: rows by
// columns; colour: rows by columns by 3, unsigned 16-bit): in each, bin 0 and the last
// non-empty bin are cleared, so the black borders and the saturated stars do not flatten the rest.
std::shared_ptr<HistogramContainer> compute_histograms_for_display(const Image& result, int bin_count);

struct ValueRange {
    double minimum;
    double maximum;
    long long count;  // finite values seen; 0 leaves minimum and maximum meaningless
};

// Extremes of the finite values of a float32 array (any number of dimensions, continuous).
ValueRange finite_range(const cv::Mat& data);

// Median of the finite values of a 2-D float32 array whose finite values all lie within
// range: for an even count the mean of the two middle values. Found by selection, not by
// sorting. NaN when the array holds no finite value.
double finite_median(const cv::Mat& plane, const ValueRange& range);

// Mean of |v - centre| over the finite values of a 2-D float32 array; 0 when there is none.
double mean_absolute_deviation(const cv::Mat& plane, double centre);

// What the autostretch needs to know of one channel.
struct ChannelStatistics {
    ValueRange range;
    double median;   // as finite_median gives it: NaN when there is no finite value
    double avg_dev;  // mean_absolute_deviation about the median: 0 when there is no finite value
};

// The range, median and mean absolute deviation of a 2-D float32 array, exactly as the three
// functions above give them (up to the rounding of sums), in a single pass over the pixels for
// any ordinary image: a fixed sample (every total / 65536-th element) brackets the median, and
// the pass counts and sums the values on either side of the bracket while it gathers the few
// inside it. Only when the sample misleads (the median lies outside the bracket, which takes a
// plane built against the sample's stride) are the exact functions above run instead.
ChannelStatistics channel_statistics(const cv::Mat& plane);
QString to_trace_text(const ChannelStatistics& statistics);

// A continuous array of any number of dimensions seen as 2-D rows of its last dimension
// (colour last: rows of cols * 3 values); no copy. Lets row-parallel kernels cover the whole array.
cv::Mat as_rows(const cv::Mat& array);

}  // namespace nightloom
