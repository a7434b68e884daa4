#include "finite_median.h"
#include "large_mat.h"
#include "stelmatch.h"

#include <opencv2/imgproc.hpp>

namespace stelmatch {

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source,
                        cv::Size target_size) {
    if (source.empty() || source.dims != 2 || source.channels() != 1) {
        throw InputTypeError(Side::source);
    }
    if (target_size.empty()) throw InputTypeError(Side::target);

    // Interpolation overshoots and the fill may fall between integers: work in floats.
    cv::Mat data = source;
    if (source.depth() != CV_32F && source.depth() != CV_64F) {
        data = large_mat(source.size(), CV_32F);
        source.convertTo(data, CV_32F);
    }
    const double fill = finite_median(data).value_or(0.0);

    // warpAffine with WARP_INVERSE_MAP takes the map from output pixels to source pixels.
    const cv::Matx33d inverse = transform.inverse().params();
    const cv::Matx23d output_to_source(inverse(0, 0), inverse(0, 1), inverse(0, 2),
                                       inverse(1, 0), inverse(1, 1), inverse(1, 2));
    cv::Mat warped = large_mat(target_size, data.type());
    cv::warpAffine(data, warped, output_to_source, target_size,
                   cv::INTER_CUBIC | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                   cv::Scalar::all(fill));
    return warped;
}

cv::Mat apply_transform(const SimilarityTransform& transform, const cv::Mat& source,
                        const cv::Mat& target) {
    if (target.dims > 2) throw InputTypeError(Side::target);
    return apply_transform(transform, source, target.size());
}

}  // namespace stelmatch
