#pragma once
// The program's one set of robust statistics: ranks, medians, quantiles and the median absolute
// deviation over lists of values, and the finite-value statistics of float planes that the
// stretch, levels and the command line read. Every median here is the textbook one: for an even
// count, the mean of the two middle values.

#include <QString>

#include <opencv2/core.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace nightloom {

// The standard deviation of a normal distribution per unit of its median absolute deviation.
inline constexpr double MAD_TO_SIGMA = 1.4826;

// Float bits as an unsigned integer of the same order (for counting and radix sorting), and back.
std::uint32_t ordered_bits(float value);
float from_ordered_bits(std::uint32_t ordered);

// The value of the given rank (0 for the smallest) among values, which it reorders. Found by
// selection; a long list of floats is first narrowed by counting its values' leading bits,
// which mispredicts far fewer branches than partitioning all of it.
float value_of_rank(std::span<float> values, std::size_t rank);
double value_of_rank(std::span<double> values, std::size_t rank);

// The values of ranks rank and rank + 1 among values (both the last value when rank is the
// last), which it reorders.
std::pair<float, float> values_of_rank_and_next(std::span<float> values, std::size_t rank);

// The q-quantile (0 … 1) of values, which it reorders: linear between the two ranks that
// bracket q * (count - 1), so that q = 0.5 gives the median. 0 when there are no values.
double quantile_of(std::span<float> values, double q);
double quantile_of(std::span<double> values, double q);

// The median of values, which it reorders; 0 when there are none.
double median_of(std::span<float> values);
double median_of(std::span<double> values);

// The median of values already in ascending order; 0 when there are none.
double median_of_sorted(std::span<const float> sorted);

// The Gaussian-equivalent standard deviation of values about centre, from their median absolute
// deviation; values are overwritten with their absolute deviations.
double sigma_from_deviations(std::span<float> values, double centre);

struct ValueRange {
    double minimum;
    double maximum;
    long long count;  // finite values seen; 0 leaves minimum and maximum meaningless
};

// Extremes of the finite values of a float32 array (any number of dimensions, continuous).
ValueRange finite_range(const cv::Mat& data);

// Median of the finite values of a 2-D float32 array whose finite values all lie within
// range. Found by selection, not by sorting. NaN when the array holds no finite value.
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
// The same for each of several planes: the passes one after another, each on every core, and
// what is left to select afterwards side by side.
std::vector<ChannelStatistics> channel_statistics(const std::vector<cv::Mat>& planes);
QString to_trace_text(const ChannelStatistics& statistics);

}  // namespace nightloom
