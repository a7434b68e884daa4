/*
 * Splits an image of stacked planes, or a Bayer mosaic, into regular sub-grids and copies each one
 * to or from a dense float image of its own. pattern_cells describes the grids; cell_pixels and
 * put_cell_pixels take one of them and share visit_cell, so both walk the same positions in the
 * same order. Pixels must be CV_32F, as rows are read through float pointers.
 */
#include "pattern_cells.h"

#include <algorithm>

namespace nightloom {

std::vector<PatternCell> pattern_cells(int planes, const QString& bayer_pattern) {
    std::vector<PatternCell> cells;
    if (planes == 1 && bayer_pattern.size() == 4) {
        for (int i = 0; i < 4; ++i) cells.push_back({0, i / 2, i % 2, 2, bayer_pattern.at(i)});
        return cells;
    }
    for (int plane = 0; plane < planes; ++plane) cells.push_back({plane, 0, 0, 1, QChar('0' + plane)});
    return cells;
}

namespace {
template <typename Visit>
void visit_cell(int total_rows, int planes, const PatternCell& cell, int columns, Visit visit) {
    const int plane_rows = total_rows / planes;
    // Rounds up so that an odd size keeps its last row: 5 plane rows at step 2 give 3 rows for
    // offset 0 and 2 for offset 1.
    const int out_rows = (plane_rows - cell.row + cell.step - 1) / cell.step;
    const int out_columns = (columns - cell.column + cell.step - 1) / cell.step;
    for (int y = 0; y < out_rows; ++y) visit(cell.plane * plane_rows + cell.row + y * cell.step, y, out_columns);
}
}  // namespace

cv::Mat cell_pixels(const cv::Mat& pixels, int planes, const PatternCell& cell) {
    const int plane_rows = pixels.rows / planes;
    cv::Mat values((plane_rows - cell.row + cell.step - 1) / cell.step,
                   (pixels.cols - cell.column + cell.step - 1) / cell.step, CV_32F);
    visit_cell(pixels.rows, planes, cell, pixels.cols, [&](int source_row, int y, int columns) {
        const float* in = pixels.ptr<float>(source_row) + cell.column;
        float* out = values.ptr<float>(y);
        for (int x = 0; x < columns; ++x) out[x] = in[x * cell.step];
    });
    return values;
}

void put_cell_pixels(cv::Mat& pixels, int planes, const PatternCell& cell, const cv::Mat& values) {
    visit_cell(pixels.rows, planes, cell, pixels.cols, [&](int target_row, int y, int columns) {
        float* out = pixels.ptr<float>(target_row) + cell.column;
        const float* in = values.ptr<float>(y);
        for (int x = 0; x < columns; ++x) out[x * cell.step] = in[x];
    });
}

float median_of(const cv::Mat& values) {
    std::vector<float> copy(values.begin<float>(), values.end<float>());
    if (copy.empty()) return 0;
    const auto middle = copy.begin() + static_cast<std::ptrdiff_t>(copy.size() / 2);
    // An even count gives the upper of the two middle values, not their mean: 1, 2, 3, 4 gives 3.
    std::nth_element(copy.begin(), middle, copy.end());
    return *middle;
}

}  // namespace nightloom
