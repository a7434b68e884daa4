#pragma once
// What data.json tells of the session beside the stack's figures: its state, its newest
// frames and what a paired page may change. A command's answer carries it too.

#include "core/json_text.h"
#include "processing/enhancement/post_process.h"

namespace nightloom {

class DynamicData;

// How many of the newest frames the page lists with their verdicts.
constexpr int STATUS_RECENT_FRAMES = 5;

// SESSION, LAST_FRAMES (the newest, with their verdicts and FWHM), STRETCH, BACKGROUND,
// ANNOTATIONS, NIGHT and REMOTE.
JsonMembers session_status_members(const DynamicData& live_data, const AdjustableStages& stages);

}  // namespace nightloom
