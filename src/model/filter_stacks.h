#pragma once
// Mono frames taken through a filter wheel: the filter a frame names, in one spelling whatever
// the capture program wrote, and the stacks a session holds, one per filter.

#include "model/image.h"

#include <QString>

namespace nightloom {

// "L" for L, Lum or Luminance, "R", "G", "B", "Ha" (H-alpha, Halpha), "OIII" (O3), "SII" (S2),
// in any case and with blanks, dashes or underscores anywhere; any other name as written, less
// its outer blanks. Empty for a name of blanks only.
QString normalised_filter_name(const QString& name);

// Where a filter comes in the palettes' order: L, R, G, B, Ha, OIII, SII, then any other.
int filter_order(const QString& filter);
// Whether filter a comes before b in that order, filters of the same place by name.
bool filter_before(const QString& a, const QString& b);

// The filter's name as a part of a file name: letters and digits kept, anything else "_";
// "none" for the frames that name no filter.
QString filter_file_name(const QString& filter);

// A file name's base for one filter's stack beside the stacks' base: "stack_linear_Ha".
QString filter_stack_file_base(const QString& base, const QString& filter);

// One filter's stack as a record of its own, to be saved as a mono linear stack: the published
// stack's other facts (its target, its sky coordinates) with the filter's pixels and record.
ImagePtr filter_stack_image(const Image& published, const FilterStack& stack);

// The same stacks without their pixels.
FilterStacks without_pixels(const FilterStacks& stacks);

// "L 12 (0:12:00), R 4 (0:04:00)": each filter's frame count and exposure, in the stacks' order.
QString filter_stacks_text(const FilterStacks& stacks);

}  // namespace nightloom
