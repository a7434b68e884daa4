#pragma once
// The pre-process chain as the controller and the command-line tools build it:
// FileReader, HotPixelRemover, RemoveDark, RemoveFlat, Debayer, Standardize.

#include "file_reader_unfinished.h"

#include "model/profiles.h"
#include "processing/pipeline.h"

#include <memory>
#include <vector>

namespace nightloom {

// unfinished: where the FileReader sets aside files still being written (a live session);
// without it they are reported at once.
std::vector<ProcessorPtr> make_pre_process_stages(const RunningProfile& profile,
                                                  std::shared_ptr<UnfinishedFrames> unfinished = {});

}  // namespace nightloom
