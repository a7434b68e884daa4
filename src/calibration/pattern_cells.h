#pragma once
// A master's pixels by colour: the sub-images of one photosite of the Bayer tile each (or of
// each plane, or the whole image of a grey sensor), so that neighbours compared or levels
// taken are of one colour.

#include <opencv2/core.hpp>

#include <QString>

#include <vector>

namespace nightloom {

struct PatternCell {
    int plane = 0;        // the plane's first row is plane * rows_per_plane
    int row = 0;          // offset within the tile
    int column = 0;
    int step = 1;         // 2 on a mosaic, 1 otherwise
    QChar colour;         // the filter's letter, or the plane's index as a digit
};

// pixels: planes * height rows of width values.
std::vector<PatternCell> pattern_cells(int planes, const QString& bayer_pattern);

// The cell's pixels as an image of their own (a copy).
cv::Mat cell_pixels(const cv::Mat& pixels, int planes, const PatternCell& cell);
// Puts them back.
void put_cell_pixels(cv::Mat& pixels, int planes, const PatternCell& cell, const cv::Mat& values);

// The median of values (a copy is sorted partly).
float median_of(const cv::Mat& values);

}  // namespace nightloom
