#pragma once
// The post-process chain as the controller and the command-line tools build it: the
// adjustable stages (BackgroundExtraction, AutoStretch, Levels, ColorBalance) and the stages
// that always close it
// (ConvertForOutput, HistogramComputer, QImageGenerator).

#include "workers/pipeline.h"

#include <vector>

namespace nightloom {

struct PostProcessStages {
    std::vector<ProcessorPtr> processes;  // each with its parameter list
    std::vector<ProcessorPtr> final_processes;
};

PostProcessStages make_post_process_stages();

// The newest frame made ready to be looked at in place of the stack, for focusing and framing:
// autostretched with its own default values, converted, and turned into the last-frame image.
PostProcessStages make_last_frame_stages();

}  // namespace nightloom
