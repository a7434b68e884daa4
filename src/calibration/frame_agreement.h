#pragma once
// Calibration frames combined into one master must have been taken alike: a frame of another
// size, pattern, binning or gain (or, for darks, exposure) would spoil every pixel of it.

#include "calibration/frame_facts.h"
#include "calibration/master_kind.h"

#include <vector>

namespace nightloom {

// Throws CalibrationError naming the first frame that differs from the first one, the figure
// and both values.
void check_frames_agree(MasterKind kind, const std::vector<FrameFacts>& frames);

// Why the master could not calibrate frames like these: size, planes or pattern; nothing when
// it can.
std::optional<QString> structure_difference(const FrameFacts& frame, const FrameFacts& master);

}  // namespace nightloom
