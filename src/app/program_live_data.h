#pragma once
// The program's one live-data record, alive from its first use to the end of the run. Only the
// entry points reach for it (the desktop program and its demonstration, the command-line
// companion and its commands): they hand it to the controller and to the stages they build,
// and everything else is given it from there.

#include "model/live_data.h"

namespace nightloom {

DynamicData& dynamic_data();
#define DYNAMIC_DATA (::nightloom::dynamic_data())

}  // namespace nightloom
