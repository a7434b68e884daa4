#pragma once
// The session controller's logger, shared by its two source files.

#include "core/log.h"

namespace nightloom {

inline constexpr const char* LOGIC_LOGGER = "nightloom.logic";

inline const NightloomLogAdapter& logic_logger() {
    static const NightloomLogAdapter adapter(LOGIC_LOGGER);
    return adapter;
}

}  // namespace nightloom
