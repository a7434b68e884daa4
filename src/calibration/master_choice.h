#pragma once
// Which masters of the library calibrate a frame: the nearest that fits it. A master fits when
// it has the frame's size, binning and Bayer pattern, and its gain and offset when both tell
// them; a dark also has the frame's exposure (or, when a master bias fits too, the nearest
// exposure, scaled, since dark current grows with the exposure) and a temperature within the
// tolerance; a flat has the frame's filter.

#include "calibration/frame_facts.h"
#include "calibration/master_kind.h"

#include <optional>
#include <vector>

namespace nightloom {

struct LibraryMaster {
    MasterKind kind = MasterKind::dark;
    FrameFacts facts;
};

struct DarkChoice {
    const LibraryMaster* dark = nullptr;
    // Set when the dark's exposure differs: the bias, and what the dark signal above it is
    // multiplied by (the frame's exposure over the dark's).
    const LibraryMaster* bias = nullptr;
    double scale = 1;
};

std::optional<DarkChoice> choose_dark(const FrameFacts& frame, const std::vector<LibraryMaster>& masters,
                                      double temperature_tolerance);
const LibraryMaster* choose_flat(const FrameFacts& frame, const std::vector<LibraryMaster>& masters);

// Why no master of the kind fits the frame, for the warning: the frame's figures.
QString figures_of(const FrameFacts& frame);

}  // namespace nightloom
