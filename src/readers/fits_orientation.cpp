#include "fits_orientation.h"

#include "model/array_utils.h"

namespace nightloom {

QString shifted_bayer_pattern(const QString& pattern, int column_shift, int row_shift) {
    if (pattern.size() != 4) return pattern;
    // Parity of a shift that may be negative.
    const int columns = ((column_shift % 2) + 2) % 2;
    const int rows = ((row_shift % 2) + 2) % 2;
    QString shifted(4, QChar());
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            shifted[row * 2 + column] = pattern[((row + rows) % 2) * 2 + (column + columns) % 2];
    return shifted;
}

QString bayer_pattern_in_use(const QString& header_pattern, const FitsLayout& layout) {
    return shifted_bayer_pattern(header_pattern, layout.x_bayer_offset, layout.y_bayer_offset);
}

void to_top_down(cv::Mat& data, const FitsLayout& layout) {
    if (!layout.bottom_up) return;
    const std::vector<int> shape = arrays::shape(data);
    if (shape.size() == 2) {
        cv::flip(data, data, 0);
        return;
    }
    for (int k = 0; k < shape[0]; ++k) {
        cv::Mat view = arrays::plane(data, k);
        cv::flip(view, view, 0);
    }
}

}  // namespace nightloom
