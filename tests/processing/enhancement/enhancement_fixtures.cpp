/*
 * Builds the small images the enhancement tests feed to the stages, and reads arrays back as plain
 * doubles or checks them for NaN and infinity. The grey builders copy their input, so a stage that
 * writes in place cannot reach the caller's matrix.
 */
#include "enhancement_fixtures.h"

#include "model/array_utils.h"

namespace nightloom::testing {

ImagePtr grey_image(const cv::Mat& values) { return std::make_shared<Image>(values.clone()); }

ImagePtr grey_image(int rows, int cols, std::initializer_list<float> values) {
    // The flag true copies the values out of the temporary vector, which is gone after this
    // statement. The width follows from the number of values divided by rows.
    return grey_image(cv::Mat(std::vector<float>(values), true).reshape(1, rows));
}

ImagePtr colour_image(const cv::Mat& red, const cv::Mat& green, const cv::Mat& blue) {
    return std::make_shared<Image>(arrays::from_planes({red, green, blue}), ColourAxis::first);
}

cv::Mat row_of(std::initializer_list<float> values) { return cv::Mat(std::vector<float>(values), true).reshape(1, 1); }

std::vector<double> values_of(const cv::Mat& data) {
    cv::Mat as_double;
    data.convertTo(as_double, CV_64F);
    const cv::Mat flat = arrays::flat_view(as_double);
    return std::vector<double>(flat.begin<double>(), flat.end<double>());
}

bool all_finite(const cv::Mat& data) {
    cv::Mat as_double;
    data.convertTo(as_double, CV_64F);
    return cv::checkRange(arrays::flat_view(as_double));
}

}  // namespace nightloom::testing
