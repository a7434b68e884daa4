/*
 * Moves between numpy-style arrays and OpenCV's own layouts by rewriting Mat headers, and copies
 * pixels only where the colour axis really changes place. The views share memory with their
 * argument, so a write through one shows in the other. Colour last to first runs through
 * as_interleaved, cv::split and from_planes; the way back gathers plane() views, merges them and
 * ends in from_interleaved.
 */
#include "array_utils.h"

#include <QStringList>

namespace nightloom::arrays {

std::vector<int> shape(const cv::Mat& array) {
    // size.p points at dims ints, for 2-D Mats as well. Channels become a last axis, so a 1080 x
    // 1920 Mat of 3 channels gives (1080, 1920, 3), as its colour-last array does.
    std::vector<int> result(array.size.p, array.size.p + array.dims);
    if (array.channels() > 1) result.push_back(array.channels());
    return result;
}

QString shape_text(const std::vector<int>& sizes) {
    QStringList texts;
    for (int size : sizes) texts << QString::number(size);
    // A single size keeps numpy's trailing comma: {5} gives "(5,)".
    if (sizes.size() == 1) return QLatin1Char('(') + texts.front() + QStringLiteral(",)");
    return QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString shape_text(const cv::Mat& array) { return shape_text(shape(array)); }

QString dtype_name(int depth) {
    // CV_MAT_DEPTH drops the channel bits, so a full type such as CV_8UC3 gives "uint8" too.
    switch (CV_MAT_DEPTH(depth)) {
        case CV_8U: return QStringLiteral("uint8");
        case CV_8S: return QStringLiteral("int8");
        case CV_16U: return QStringLiteral("uint16");
        case CV_16S: return QStringLiteral("int16");
        case CV_32S: return QStringLiteral("int32");
        case CV_32F: return QStringLiteral("float32");
        case CV_64F: return QStringLiteral("float64");
        case CV_16F: return QStringLiteral("float16");
        default: return QStringLiteral("unknown");
    }
}

QString dtype_name(const cv::Mat& array) { return dtype_name(array.depth()); }

cv::Mat make(const std::vector<int>& sizes, int depth) {
    return cv::Mat(static_cast<int>(sizes.size()), sizes.data(), CV_MAKETYPE(depth, 1));
}

cv::Mat as_interleaved(const cv::Mat& colour_last) {
    CV_Assert(colour_last.dims == 3 && colour_last.size[2] == 3 && colour_last.isContinuous());
    const int sizes[] = {colour_last.size[0], colour_last.size[1]};
    // Only the header changes: (1080, 1920, 3) becomes 1080 x 1920 with 3 channels, which needs
    // the values in one unbroken block.
    return colour_last.reshape(3, 2, sizes);
}

cv::Mat from_interleaved(const cv::Mat& three_channels) {
    CV_Assert(three_channels.dims == 2 && three_channels.channels() == 3 && three_channels.isContinuous());
    const int sizes[] = {three_channels.rows, three_channels.cols, 3};
    return three_channels.reshape(1, 3, sizes);
}

cv::Mat plane(const cv::Mat& colour_first, int k) {
    CV_Assert(colour_first.dims == 3);
    // A Range excludes its end, so k to k + 1 leaves a first axis of length 1, which the reshape
    // then drops.
    const cv::Range ranges[] = {cv::Range(k, k + 1), cv::Range::all(), cv::Range::all()};
    const int sizes[] = {colour_first.size[1], colour_first.size[2]};
    return colour_first(ranges).reshape(1, 2, sizes);
}

cv::Mat from_planes(const std::vector<cv::Mat>& planes) {
    CV_Assert(!planes.empty());
    const int sizes[] = {static_cast<int>(planes.size()), planes[0].rows, planes[0].cols};
    cv::Mat result(3, sizes, planes[0].type());
    // plane() gives a view into result, and copyTo fills that memory only because size and type
    // match: every plane must have those of planes[0].
    for (std::size_t k = 0; k < planes.size(); ++k) planes[k].copyTo(plane(result, static_cast<int>(k)));
    return result;
}

cv::Mat colour_last_to_first(const cv::Mat& colour_last) {
    std::vector<cv::Mat> channels;
    cv::split(as_interleaved(colour_last), channels);
    return from_planes(channels);
}

cv::Mat colour_first_to_last(const cv::Mat& colour_first) {
    std::vector<cv::Mat> planes;
    planes.reserve(static_cast<std::size_t>(colour_first.size[0]));
    for (int k = 0; k < colour_first.size[0]; ++k) planes.push_back(plane(colour_first, k));
    cv::Mat merged;
    // merge allocates a new continuous Mat, as from_interleaved asserts.
    cv::merge(planes, merged);
    return from_interleaved(merged);
}

cv::Mat flat_view(const cv::Mat& array) {
    CV_Assert(array.isContinuous());
    // Channels are folded into the one row: 2 x 4 with 3 channels becomes 1 x 24.
    return array.reshape(1, 1);
}

cv::Mat as_rows(const cv::Mat& array) {
    CV_Assert(array.isContinuous() && array.dims >= 2);
    if (array.dims == 2) return array.reshape(1);
    int last = array.size[array.dims - 1] * array.channels();
    // A colour axis at the end makes rows too short to be worth a task each.
    if (last <= 4) last *= array.size[array.dims - 2];
    // Colour last (1080, 1920, 3): last is 3, then 5760, giving 1080 rows. Colour first (3, 1080,
    // 1920): last stays 1920, giving 3240 rows.
    const int sizes[] = {static_cast<int>(array.total() * array.channels() / last), last};
    return array.reshape(1, 2, sizes);
}

}  // namespace nightloom::arrays
