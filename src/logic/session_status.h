#pragma once
// The session as the viewer page shows it: the members of data.json, which a command's answer
// carries too.

#include "core/json_text.h"
#include "model/params.h"

namespace nightloom {

class DynamicData;

// How many of the newest frames the page lists with their verdicts.
constexpr int STATUS_RECENT_FRAMES = 5;

// STACK_SIZE and EXPO first, as every page reads them; then the frame counts, the newest star
// size, the session's state and what a paired page may change.
JsonMembers session_status_members(const DynamicData& live_data, const ParameterList& autostretch,
                                   const ParameterList& background);

}  // namespace nightloom
