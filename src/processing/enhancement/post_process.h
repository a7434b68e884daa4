#pragma once
// The post-process chain as the controller and the command-line tools build it: the
// adjustable stages (BackgroundExtraction, AutoStretch, Levels, ColorBalance) and the stages
// that always close it
// (ConvertForOutput, HistogramComputer, QImageGenerator).

#include "workers/pipeline.h"

#include <vector>

namespace nightloom {

class DynamicData;

struct PostProcessStages {
    std::vector<ProcessorPtr> processes;  // each with its parameter list
    std::vector<ProcessorPtr> final_processes;
};

// The closing stages publish the result's histograms and screen image into the live data.
PostProcessStages make_post_process_stages(DynamicData& live_data);

// The newest frame made ready to be looked at in place of the stack, for focusing and framing:
// autostretched with its own default values, converted, and turned into the live data's
// last-frame image.
PostProcessStages make_last_frame_stages(DynamicData& live_data);

}  // namespace nightloom
