#include <stelmatch/stelmatch.h>
#include "bounded_warp.h"
#include "cubic_warp.h"
#include "finite_median.h"
#include "large_mat.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace stelmatch {

namespace {

void check_source(const cv::Mat& source) {
    if (source.empty() || source.dims != 2 || source.channels() != 1) {
        throw InputTypeError(Side::source);
    }
}

// Interpolation overshoots and the fill may fall between integers: work in floats.
cv::Mat working_copy(const cv::Mat& source) {
    // A float source is returned as a header on the same pixels, not a copy, so the result must
    // not be written to.
    if (source.depth() == CV_32F || source.depth() == CV_64F) return source;
    cv::Mat data = large_mat(source.size(), CV_32F);
    source.convertTo(data, CV_32F);
    return data;
}

void check_destination(const cv::Mat& destination) {
    if (destination.empty() || destination.dims != 2 || destination.channels() != 1) {
        throw InputTypeError(Side::target);
    }
}

}  // namespace

StripWarp::StripWarp(const SimilarityTransform& transform, const cv::Mat& source, cv::Size target_size,
                     WarpOptions options)
    : _kernel(options.kernel), _target_size(target_size) {
    check_source(source);
    if (target_size.empty()) throw InputTypeError(Side::target);
    _data = working_copy(source);
    // The fill only reaches the kernel's taps beyond the source's edge: a sample's median is
    // as good there as the exact one, which took a pass over the whole plane.
    _fill = sampled_finite_median(_data).value_or(0.0);
    // warpAffine with WARP_INVERSE_MAP takes the map from output pixels to source pixels.
    const cv::Matx33d inverse = transform.inverse().params();
    _output_to_source =
        cv::Matx23d(inverse(0, 0), inverse(0, 1), inverse(0, 2), inverse(1, 0), inverse(1, 1), inverse(1, 2));
    // Only a map that enlarges or shrinks many times over, or a source too large for the
    // kernels' coordinates (or, for the cubic one, a map far from a shift or a double source),
    // is left to warpAffine: never two frames of one session.
    const bool own_kernel = _kernel == WarpKernel::bounded ? detail::suits_bounded_kernel(_data, _output_to_source)
                                                           : detail::suits_cubic_kernel(_data, _output_to_source);
    if (own_kernel)
        _kernel_columns = std::make_shared<const detail::KernelColumns>(_output_to_source, target_size.width);
}

cv::Range StripWarp::source_rows(cv::Range rows) const {
    if (rows.start >= rows.end) return {0, 0};
    const cv::Matx23d& map = _output_to_source;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    // The map is affine: its extremes over a block of rows lie at the block's corners.
    for (const int y : {rows.start, rows.end - 1}) {
        for (const int x : {0, _target_size.width - 1}) {
            const double v = map(1, 0) * x + map(1, 1) * y + map(1, 2);
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    // Either kernel's taps reach from the row above to two below; one more row each side covers the
    // rounding of the position to the kernel's fixed point.
    const double limit = _data.rows + 4.0;
    const int first = std::max(0, static_cast<int>(std::floor(std::clamp(low, -limit, limit))) - 2);
    const int last = std::min(_data.rows, static_cast<int>(std::floor(std::clamp(high, -limit, limit))) + 4);
    if (first >= last) return {0, 0};
    return {first, last};
}

void StripWarp::warp_rows(cv::Range rows, cv::Mat& destination) const {
    CV_Assert(rows.start >= 0 && rows.start < rows.end && rows.end <= _target_size.height);
    destination.create(rows.size(), _target_size.width, _data.type());
    if (_kernel_columns && _kernel == WarpKernel::bounded) {
        detail::warp_bounded_rows(_data, destination, _output_to_source, *_kernel_columns, _fill, rows);
        return;
    }
    if (_kernel_columns) {
        detail::warp_cubic_rows(_data, destination, _output_to_source, *_kernel_columns,
                                cv::saturate_cast<float>(_fill), rows);
        return;
    }
    // The map of the strip's own output rows, counted from its first.
    cv::Matx23d map = _output_to_source;
    map(0, 2) += map(0, 1) * rows.start;
    map(1, 2) += map(1, 1) * rows.start;
    cv::warpAffine(_data, destination, map, destination.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(_fill));
}

void StripWarp::warp_all(cv::Mat& destination) const {
    destination.create(_target_size, _data.type());
    if (_kernel_columns && _kernel == WarpKernel::bounded) {
        detail::warp_bounded(_data, destination, _output_to_source, _fill);
        return;
    }
    if (_kernel_columns) {
        detail::warp_cubic(_data, destination, _output_to_source, cv::saturate_cast<float>(_fill));
        return;
    }
    cv::warpAffine(_data, destination, _output_to_source, destination.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(_fill));
}

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source, cv::Size target_size,
                        WarpOptions options) {
    const StripWarp warp(transform, source, target_size, options);
    cv::Mat warped = large_mat(target_size, warp.type());
    warp.warp_all(warped);
    return warped;
}

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source, const cv::Mat& target,
                        WarpOptions options) {
    if (target.dims > 2) throw InputTypeError(Side::target);
    return apply_transform(transform, source, target.size(), options);
}

void apply_transform_into(const SimilarityTransform& transform, const cv::Mat& source, cv::Mat& destination,
                          WarpOptions options) {
    check_source(source);
    check_destination(destination);
    const StripWarp warp(transform, source, destination.size(), options);
    if (destination.type() == warp.type()) {
        // The output written in place: no frame-sized intermediate, no copy.
        warp.warp_all(destination);
        return;
    }
    cv::Mat warped = large_mat(destination.size(), warp.type());
    warp.warp_all(warped);
    warped.convertTo(destination, destination.depth());
}

}  // namespace stelmatch
