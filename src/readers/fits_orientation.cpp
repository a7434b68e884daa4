#include "fits_orientation.h"

#include "model/array_utils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

namespace {

// The mosaic's sky per site of the 2x2 cell, (row parity, column parity): medians over a grid of
// sampled cells, so that stars barely move them.
constexpr int SAMPLED_CELLS_PER_SIDE = 200;
std::array<double, 4> site_levels(const cv::Mat& mosaic) {
    const int row_step = 2 * std::max(1, mosaic.rows / 2 / SAMPLED_CELLS_PER_SIDE);
    const int column_step = 2 * std::max(1, mosaic.cols / 2 / SAMPLED_CELLS_PER_SIDE);
    std::array<std::vector<float>, 4> values;
    cv::Mat row;
    for (int y = 0; y + 1 < mosaic.rows; y += row_step)
        for (int a = 0; a < 2; ++a) {
            mosaic.row(y + a).convertTo(row, CV_32F);
            const float* pixels = row.ptr<float>();
            for (int x = 0; x + 1 < mosaic.cols; x += column_step)
                for (int b = 0; b < 2; ++b)
                    if (std::isfinite(pixels[x + b]))
                        values[2 * static_cast<std::size_t>(a) + static_cast<std::size_t>(b)].push_back(pixels[x + b]);
        }
    std::array<double, 4> levels{};
    for (std::size_t site = 0; site < 4; ++site) {
        std::vector<float>& site_values = values[site];
        if (site_values.empty()) return {};
        const auto middle = site_values.begin() + static_cast<std::ptrdiff_t>(site_values.size() / 2);
        std::nth_element(site_values.begin(), middle, site_values.end());
        levels[site] = *middle;
    }
    return levels;
}

// How far apart the two sites that the pattern calls green lie, against their level.
double green_disagreement(const QString& pattern, const std::array<double, 4>& levels) {
    std::vector<double> greens;
    for (int site = 0; site < 4; ++site)
        if (pattern.at(site) == QLatin1Char('G')) greens.push_back(levels[static_cast<std::size_t>(site)]);
    if (greens.size() != 2 || !(greens[0] + greens[1] > 0)) return 0;
    return std::abs(greens[0] - greens[1]) / (greens[0] + greens[1]);
}

// The greens of the right reading agree to a fraction of a percent; red and blue skies differ by
// several. A reading is overturned only when its "greens" differ by this much, and the other's
// agree this many times better.
constexpr double PLAIN_DISAGREEMENT = 0.02;
constexpr double PLAINLY_BETTER = 4;

}  // namespace

QString bayer_pattern_in_use(const QString& header_pattern, const FitsLayout& layout, const cv::Mat& mosaic) {
    QString as_shown = shifted_bayer_pattern(header_pattern, layout.x_bayer_offset, layout.y_bayer_offset);
    if (!layout.bottom_up || mosaic.dims != 2 || mosaic.rows % 2 != 0 || as_shown.size() != 4) return as_shown;
    const std::array<double, 4> levels = site_levels(mosaic);
    QString as_stored = shifted_bayer_pattern(as_shown, 0, 1);
    const double shown_disagreement = green_disagreement(as_shown, levels);
    const double stored_disagreement = green_disagreement(as_stored, levels);
    if (shown_disagreement > PLAIN_DISAGREEMENT && PLAINLY_BETTER * stored_disagreement < shown_disagreement)
        return as_stored;
    return as_shown;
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
