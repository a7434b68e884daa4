#pragma once
// Plate solving for the commands that work on files: the stars of a standardised frame found
// as the stacker finds them, solved against the index files, and the result as JSON.

#include "model/image.h"
#include "solving/field_request.h"

#include "core/json_text.h"

#include <memory>

namespace nightloom::cli {

// The index files of the default folders, loaded on first use.
const solving::IndexSet& command_line_indexes();

// The optics settings in force.
solving::OpticsSettings optics_settings();

// The frame's request: its brightest stars (as the alignment finds them; none when it finds
// too few) and the hints of its file and the settings.
solving::SolveRequest frame_request(const Image& frame, double time_limit);

// "solved", then for a solved field "ra_deg", "dec_deg", "ra_text", "dec_text", "scale_arcsec",
// "rotation_deg", "width_deg", "height_deg", "mirrored", "objects" (each "name", "ra_deg",
// "dec_deg", "x", "y", "radius_px"); "time_s", and "message" when there is one.
JsonMembers outcome_json(const solving::SolveOutcome& outcome);

}  // namespace nightloom::cli
