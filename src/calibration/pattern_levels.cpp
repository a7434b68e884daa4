/*
 * Pools the pixels of each colour over its cells, then divides every cell by its colour's median,
 * if that is above zero.
 */
#include "pattern_levels.h"

#include "calibration/pattern_cells.h"

#include <map>

namespace nightloom {

void normalise_pattern_levels(cv::Mat& pixels, int planes, const QString& bayer_pattern) {
    // The two greens of a tile are one colour: they share one level.
    std::map<QChar, std::vector<float>> colours;
    const std::vector<PatternCell> cells = pattern_cells(planes, bayer_pattern);
    for (const PatternCell& cell : cells) {
        const cv::Mat values = cell_pixels(pixels, planes, cell);
        std::vector<float>& all = colours[cell.colour];
        all.insert(all.end(), values.begin<float>(), values.end<float>());
    }
    for (const PatternCell& cell : cells) {
        // The Mat only wraps the pooled vector, and median_of sorts a copy, so the second green
        // cell finds the same level.
        const float level = median_of(cv::Mat(colours[cell.colour], false));
        if (!(level > 0)) continue;
        cv::Mat values = cell_pixels(pixels, planes, cell);
        values /= level;
        put_cell_pixels(pixels, planes, cell, values);
    }
}

}  // namespace nightloom
