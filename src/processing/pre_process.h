#pragma once
// The pre-process chain as the controller and the command-line tools build it:
// FileReader, HotPixelRemover, RemoveDark, RemoveFlat, Debayer, Standardize.

#include "model/profiles.h"
#include "processing/pipeline.h"

#include <vector>

namespace nightloom {

std::vector<ProcessorPtr> make_pre_process_stages(const RunningProfile& profile);

}  // namespace nightloom
