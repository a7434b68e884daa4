#pragma once
// Logger of the dialogs and message boxes.

namespace nightloom {

inline constexpr const char* DIALOGS_LOGGER = "nightloom.ui.dialogs";

}  // namespace nightloom
