#pragma once
// How capture programs lay out a FITS frame: the order of its rows (ROWORDER) and where the
// colour filter pattern starts (BAYERPAT shifted by XBAYROFF / YBAYROFF). Frames leave the
// reader top-down, with the pattern of their top-left pixel. The pattern and its offsets name
// the sensor as the camera reads it out, top row first, whatever order the rows are stored in:
// a frame stored bottom-up with BAYERPAT = 'RGGB' shows RGGB at its top left once turned over
// (read in stored order, an even number of rows would make red green and green magenta).
// That is how the capture programs that write ROWORDER state it: N.I.N.A., SharpCap and
// KStars/Ekos (INDI) write their frames top-down with ROWORDER = 'TOP-DOWN' and the pattern of
// the top row first, and the ASIAIR writes them top-down without ROWORDER, so none of them is
// ever turned over. A writer that stores the rows bottom-up may instead state the pattern of the
// first row it stores; the mosaic then tells which reading is right (see bayer_pattern_in_use).

#include <QString>

#include <opencv2/core.hpp>

#include <optional>

namespace nightloom {

struct FitsLayout {
    bool bottom_up = false;  // ROWORDER = 'BOTTOM-UP': the first row stored is the bottom one
    int x_bayer_offset = 0;  // columns and rows from the top-left pixel to the pattern's start
    int y_bayer_offset = 0;
};

// The 2 x 2 pattern read row by row ("RGGB") as it falls on a grid that starts that many columns
// and rows into it. Texts that are no 2 x 2 pattern come back unchanged.
QString shifted_bayer_pattern(const QString& pattern, int column_shift, int row_shift);

// The pattern of the top-left pixel of the frame turned top-down (the mosaic, rows by columns).
// For a bottom-up frame of an even number of rows the two readings of its pattern differ by a
// row, and put green on the two different diagonals of the 2x2 cell: the one whose two
// photosites agree on the sky is green, so the pattern stated for the stored rows is taken when
// the mosaic plainly says so (its red and blue differ, its greens do not). Otherwise, and for
// every other frame, the header's statement for the picture as shown.
QString bayer_pattern_in_use(const QString& header_pattern, const FitsLayout& layout, const cv::Mat& mosaic);

// Flips bottom-up data (rows x columns, or planes x rows x columns) in place to top-down.
void to_top_down(cv::Mat& data, const FitsLayout& layout);

}  // namespace nightloom
