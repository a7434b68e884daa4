/*
 * Holds a similarity transform of the plane as the four numbers a, b and a translation, where a =
 * s·cos θ and b = s·sin θ. Applying it to a point is then a few products with no trigonometry, and
 * scale and rotation are worked out from a and b on request. Matrices go in and out in the
 * homogeneous form [a -b x; b a y; 0 0 1]. The least-squares fit hands its result over through
 * that same form.
 */
#include <stelmatch/stelmatch.h>
#include "least_squares.h"

#include <Eigen/Geometry>

#include <cmath>

namespace stelmatch {

SimilarityTransform::SimilarityTransform(double scale, double rotation, cv::Point2d translation)
    : _a(scale * std::cos(rotation)), _b(scale * std::sin(rotation)), _translation(translation) {}

// Reads the first and last columns and takes the second to be (-b, a). The matrix must therefore
// be a similarity already: shear or mirroring in the second column would be dropped without
// notice.
SimilarityTransform SimilarityTransform::from_matrix(const cv::Matx33d& params) {
    SimilarityTransform transform;
    transform._a = params(0, 0);
    transform._b = params(1, 0);
    transform._translation = {params(0, 2), params(1, 2)};
    return transform;
}

double SimilarityTransform::scale() const { return std::hypot(_a, _b); }

double SimilarityTransform::rotation() const { return std::atan2(_b, _a); }

cv::Point2d SimilarityTransform::translation() const { return _translation; }

cv::Matx33d SimilarityTransform::params() const {
    return {_a, -_b, _translation.x, _b, _a, _translation.y, 0.0, 0.0, 1.0};
}

// The scale must not be zero, since the squared scale is the divisor here.
SimilarityTransform SimilarityTransform::inverse() const {
    // The inverse of s·R is R⁻¹/s, i.e. (a, b) / (a² + b²) with b negated.
    const double norm = _a * _a + _b * _b;
    SimilarityTransform inverse;
    inverse._a = _a / norm;
    inverse._b = -_b / norm;
    // Undoes the translation after the linear part. With a = 2, b = 0 and translation (4, 6), the
    // inverse has a = 0.5 and translation (-2, -3), so (4, 6) goes back to the origin.
    inverse._translation = -cv::Point2d(inverse._a * _translation.x - inverse._b * _translation.y,
                                        inverse._b * _translation.x + inverse._a * _translation.y);
    return inverse;
}

cv::Point2d SimilarityTransform::operator()(const cv::Point2d& point) const {
    return {_a * point.x - _b * point.y + _translation.x, _b * point.x + _a * point.y + _translation.y};
}

// Points are paired by index, so to must hold at least as many as from.
SimilarityTransform least_squares_similarity(const ControlPoints& from, const ControlPoints& to) {
    const auto count = static_cast<Eigen::Index>(from.size());
    Eigen::MatrixXd source(2, count);
    Eigen::MatrixXd target(2, count);
    for (Eigen::Index i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        source.col(i) << from[k].x, from[k].y;
        target.col(i) << to[k].x, to[k].y;
    }
    // The last argument asks for a scale as well as a rotation. The method yields a proper
    // rotation, never a mirror image, which is what from_matrix relies on.
    const Eigen::MatrixXd matrix = Eigen::umeyama(source, target, true);
    cv::Matx33d params;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) params(r, c) = matrix(r, c);
    }
    return SimilarityTransform::from_matrix(params);
}

}  // namespace stelmatch
