/*
 * Reduces the statistics of a channel to a few float constants, then maps its pixels through the
 * midtones transfer function in one pass. kernel() derives the constants in double precision,
 * StretchKernel::apply() uses them on a run of values, and stretch_into() shares the rows out
 * among threads. stretch() is the short way in, which measures the data itself and takes 0 as the
 * zero point and 1 as the output scale.
 */
#include "stretch.h"

#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "contrib.stretch";
}  // namespace

double mtf(double m, double x) {
    if (std::isnan(x)) return x;
    // For m = 0.25 and x = 0.5 this is -0.375 / -0.5 = 0.75.
    double result = (m - 1) * x / ((2 * m - 1) * x - m);
    // The later tests win, and they also replace the 0 / 0 the formula gives when m and x are both
    // 0: the result there is 0.5.
    if (x == 0) result = 0;
    if (x == m) result = 0.5;
    if (x == 1) result = 1;
    return result;
}

Stretch::Stretch(double target_bkg_, double shadows_clip_) : target_bkg(target_bkg_), shadows_clip(shadows_clip_) {
    NL_TRACE(this, target_bkg, shadows_clip);
}

StretchParameters Stretch::_get_stretch_parameters(double median, double avg_dev) const {
    NL_TRACE(this, median, avg_dev);
    // With the default settings, a median of 0.1 and a deviation of 0.01 give c0 = 0.1 - 2 * 0.01
    // = 0.08. The balance is then mtf(0.25, 0.02), about 0.058: feeding the target in as m yields
    // the m that would send 0.02 to 0.25.
    const double c0 = std::clamp(median + shadows_clip * avg_dev, 0.0, 1.0);
    return {median, avg_dev, c0, 1.0, mtf(target_bkg, median - c0)};
}

cv::Mat Stretch::stretch(const cv::Mat& data) const {
    NL_TRACE(this, arrays::shape_text(data));
    cv::Mat values = data;
    // A change of type makes convertTo allocate, so the caller's array keeps its contents although
    // values began as a header on it.
    if (data.depth() != CV_32F) data.convertTo(values, CV_32F);
    cv::Mat result;
    stretch_into(values, channel_statistics(values), 0, 1, result);
    return result;
}

StretchKernel Stretch::kernel(const ChannelStatistics& statistics, double zero, double out_scale) const {
    NL_TRACE(this, statistics, zero, out_scale);
    const ValueRange& range = statistics.range;
    StretchKernel kernel;
    kernel._range = range;
    const double span = range.maximum - zero;
    // The kernel returned here is still the default one, whose black flag is set. The negated test
    // also catches a NaN span.
    if (range.count == 0 || !(span > 0)) return kernel;
    const StretchParameters p = _get_stretch_parameters((statistics.median - zero) / span, statistics.avg_dev / span);
    // A c0 of 1 would make the inverse below a division by zero.
    if (!(p.c0 < 1)) return kernel;
    // x is normalised, moved past the shadows clipping point and rescaled in one affine step;
    // the exact comparisons of the transfer function are made on x itself where they can be,
    // so that the channel maximum maps to exactly 1 and the clipping point to exactly 0.
    kernel._black = false;
    // With zero 100, maximum 1100 and c0 0.08, the shift is 180 and the inverse 1 / 920, so 640
    // becomes 0.5.
    kernel._shift = static_cast<float>(zero + p.c0 * span);
    kernel._top = static_cast<float>(range.maximum);
    kernel._inverse = static_cast<float>(1 / ((1 - p.c0) * span));
    kernel._m = static_cast<float>(p.m);
    kernel._numerator = static_cast<float>(p.m - 1);
    kernel._slope = static_cast<float>(2 * p.m - 1);
    kernel._scale = static_cast<float>(out_scale);
    return kernel;
}

void StretchKernel::apply(const float* x, float* out, int n) const {
    if (_black) {
        std::fill(out, out + n, 0.f);
        return;
    }
    int i = 0;
#if CV_SIMD
    // The same operations in the same order as below, lane by lane: equal results.
    const cv::v_float32 v_shift = cv::vx_setall_f32(_shift), v_inverse = cv::vx_setall_f32(_inverse),
                        v_m = cv::vx_setall_f32(_m), v_numerator = cv::vx_setall_f32(_numerator),
                        v_slope = cv::vx_setall_f32(_slope), v_scale = cv::vx_setall_f32(_scale),
                        v_top = cv::vx_setall_f32(_top), v_zero = cv::vx_setzero_f32(),
                        v_half = cv::vx_setall_f32(0.5f), v_one = cv::vx_setall_f32(1.f);
    // Stops before a partial vector; the scalar loop finishes the last values of the run.
    for (; i + cv::v_float32::nlanes <= n; i += cv::v_float32::nlanes) {
        const cv::v_float32 v = cv::vx_load(x + i);
        const cv::v_float32 y = (v - v_shift) * v_inverse;
        cv::v_float32 t = v_numerator * y / (v_slope * y - v_m);
        t = cv::v_select(y == v_zero, v_zero, t);
        t = cv::v_select(y == v_m, v_half, t);
        // The bounds are tested on the incoming value and after the formula, so whatever the
        // formula gives outside them is overwritten. A NaN fails each comparison and stays NaN.
        t = cv::v_select(v >= v_top, v_one, t);
        t = cv::v_select(v < v_shift, v_zero, t);
        cv::v_store(out + i, t * v_scale);
    }
#endif
    for (; i < n; ++i) {
        const float v = x[i];
        const float y = (v - _shift) * _inverse;
        float t = _numerator * y / (_slope * y - _m);
        t = y == 0 ? 0.f : t;
        t = y == _m ? 0.5f : t;
        t = v >= _top ? 1.f : t;
        t = v < _shift ? 0.f : t;
        out[i] = t * _scale;
    }
}

void Stretch::stretch_into(const cv::Mat& data, const ChannelStatistics& statistics, double zero, double out_scale,
                           cv::Mat& dst) const {
    NL_TRACE(this, arrays::shape_text(data), statistics, zero, out_scale);
    CV_Assert(data.depth() == CV_32F && data.dims == 2 && data.channels() == 1);
    // Keeps the buffer when size and type already match, so dst may be data itself.
    dst.create(data.rows, data.cols, CV_32F);
    const StretchKernel stretch = kernel(statistics, zero, out_scale);
    cv::parallel_for_(cv::Range(0, data.rows), [&](const cv::Range& rows) {
        for (int r = rows.start; r < rows.end; ++r) stretch.apply(data.ptr<float>(r), dst.ptr<float>(r), data.cols);
    });
}

}  // namespace nightloom
