#pragma once
// Mono frames taken through a filter wheel: the filter a frame names, in one spelling whatever
// the capture program wrote, and the stacks a session holds, one per filter.

#include <opencv2/core.hpp>

#include <QString>

#include <vector>

namespace nightloom {

// "L" for L, Lum or Luminance, "R", "G", "B", "Ha" (H-alpha, Halpha), "OIII" (O3), "SII" (S2),
// in any case and with blanks, dashes or underscores anywhere; any other name as written, less
// its outer blanks. Empty for a name of blanks only.
QString normalised_filter_name(const QString& name);

// Where a filter comes in the palettes' order: L, R, G, B, Ha, OIII, SII, then any other.
int filter_order(const QString& filter);

// One filter's stack as it stood when a result was published: its pixels (32-bit float, rows by
// columns, never written again) with what went into them. The pixels are left out of a record
// that only tells what the stacks hold.
struct FilterStack {
    QString filter;
    cv::Mat pixels;
    cv::Mat counts;  // 16-bit: the frames that covered each pixel; empty with the pixels
    int frame_count = 0;
    double exposure = 0;  // seconds, of the frames that told theirs
};

using FilterStacks = std::vector<FilterStack>;

// The same stacks without their pixels.
FilterStacks without_pixels(const FilterStacks& stacks);

// "L 12 (0:12:00), R 4 (0:04:00)": each filter's frame count and exposure, in the stacks' order.
QString filter_stacks_text(const FilterStacks& stacks);

}  // namespace nightloom
