#include <stelmatch/stelmatch.h>
#include "bounded_warp.h"
#include "finite_median.h"
#include "large_mat.h"

#include <opencv2/imgproc.hpp>

namespace stelmatch {

namespace {

void check_source(const cv::Mat& source) {
    if (source.empty() || source.dims != 2 || source.channels() != 1) {
        throw InputTypeError(Side::source);
    }
}

// Interpolated values and the fill fall between integers: work in floats.
cv::Mat working_copy(const cv::Mat& source) {
    if (source.depth() == CV_32F || source.depth() == CV_64F) return source;
    cv::Mat data = large_mat(source.size(), CV_32F);
    source.convertTo(data, CV_32F);
    return data;
}

// data warped into warped, which has the target size and data's type.
void warp(const SimilarityTransform& transform, const cv::Mat& data, cv::Mat& warped) {
    // The fill only reaches the kernel's taps beyond the source's edge: a sample's median is
    // as good there as the exact one, which took a pass over the whole plane.
    const double fill = sampled_finite_median(data).value_or(0.0);
    // warpAffine with WARP_INVERSE_MAP takes the map from output pixels to source pixels.
    const cv::Matx33d inverse = transform.inverse().params();
    const cv::Matx23d output_to_source(inverse(0, 0), inverse(0, 1), inverse(0, 2), inverse(1, 0), inverse(1, 1),
                                       inverse(1, 2));
    if (detail::suits_bounded_kernel(data, output_to_source)) {
        detail::warp_bounded(data, warped, output_to_source, fill);
        return;
    }
    // Only a map that enlarges or shrinks many times over, or a source too large for the
    // kernel's coordinates, comes here: never two frames of one session.
    cv::warpAffine(data, warped, output_to_source, warped.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar::all(fill));
}

}  // namespace

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source, cv::Size target_size) {
    check_source(source);
    if (target_size.empty()) throw InputTypeError(Side::target);
    const cv::Mat data = working_copy(source);
    cv::Mat warped = large_mat(target_size, data.type());
    warp(transform, data, warped);
    return warped;
}

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source, const cv::Mat& target) {
    if (target.dims > 2) throw InputTypeError(Side::target);
    return apply_transform(transform, source, target.size());
}

void apply_transform_into(const SimilarityTransform& transform, const cv::Mat& source, cv::Mat& destination) {
    check_source(source);
    if (destination.empty() || destination.dims != 2 || destination.channels() != 1) {
        throw InputTypeError(Side::target);
    }
    const cv::Mat data = working_copy(source);
    if (destination.type() == data.type()) {
        // The output written in place: no frame-sized intermediate, no copy.
        warp(transform, data, destination);
        return;
    }
    cv::Mat warped = large_mat(destination.size(), data.type());
    warp(transform, data, warped);
    warped.convertTo(destination, destination.depth());
}

}  // namespace stelmatch
