#pragma once
// Automatic stretch of one channel by the midtones transfer function: the black point goes a
// few average deviations below the median, and the midtones balance is chosen so that the
// median (the sky background) lands at a target brightness.

#include "model/statistics.h"

#include <opencv2/core.hpp>

namespace nightloom {

// Midtones transfer function: maps 0 to 0, m to 0.5 and 1 to 1; m below 0.5 brightens the
// midtones. The cases x == 0, x == m and x == 1 apply in that order; NaN stays NaN.
double mtf(double m, double x);

struct StretchParameters {
    double median;
    double avg_dev;
    double c0;  // shadows clipping point
    double c1;  // highlights clipping point
    double m;   // midtones balance
};

// The stretch of one channel with its parameters settled, applied to any run of its values:
// whole planes, or a row at a time by a pass that goes on with further steps on the same row.
class StretchKernel {
public:
    // in and out hold n float32 values; they may be the same.
    void apply(const float* in, float* out, int n) const;
    // Every value comes out black: a channel without any spread.
    bool black() const { return _black; }
    // The extremes of the finite values it was made for.
    const ValueRange& range() const { return _range; }

private:
    friend class Stretch;
    bool _black = true;
    ValueRange _range{0, 0, 0};
    float _shift = 0, _top = 0, _inverse = 0, _m = 0, _numerator = 0, _slope = 0, _scale = 0;
};

class Stretch {
public:
    explicit Stretch(double target_bkg = 0.25, double shadows_clip = -2);

    // A 2-D array of non-negative values, stretched onto 0 … 1 (float32).
    cv::Mat stretch(const cv::Mat& data) const;

    // The same stretch with the normalisation d = (x - zero) / (top - zero) folded in, written
    // as out_scale * result into dst (float32, data's size, allocated if needed): one pass over
    // the pixels once the statistics are known. data: 2-D float32, statistics: its own (top is
    // statistics.range.maximum), zero at most its minimum. The median and deviation of the
    // normalised values are those of the data, shifted and scaled alike. A channel without any
    // spread (top == zero, or every value at top so that c0 reaches 1) comes out black.
    void stretch_into(const cv::Mat& data, const ChannelStatistics& statistics, double zero, double out_scale,
                      cv::Mat& dst) const;
    // What stretch_into applies to every value, for the same arguments.
    StretchKernel kernel(const ChannelStatistics& statistics, double zero, double out_scale) const;

    // Parameters from the normalised median and average deviation.
    StretchParameters _get_stretch_parameters(double median, double avg_dev) const;

    double target_bkg;
    double shadows_clip;
};

}  // namespace nightloom
