#pragma once
// The post-process chain as the controller and the command-line tools build it: the
// adjustable stages (FilterCombination, BackgroundExtraction, AutoStretch, Levels,
// ColorBalance) and the stages
// that always close it
// (ConvertForOutput, HistogramComputer, QImageGenerator).

#include "processing/enhancement/auto_stretch.h"
#include "processing/enhancement/background_extraction.h"
#include "processing/enhancement/color_balance.h"
#include "processing/enhancement/filter_combination.h"
#include "processing/enhancement/levels.h"
#include "workers/pipeline.h"

#include <vector>

namespace nightloom {

class DynamicData;

// The stages whose parameters the user adjusts, each reached by its name.
struct AdjustableStages {
    std::shared_ptr<FilterCombination> filters;
    std::shared_ptr<BackgroundExtraction> background;
    std::shared_ptr<AutoStretch> autostretch;
    std::shared_ptr<Levels> levels;
    std::shared_ptr<ColorBalance> color_balance;

    // In the order a result goes through them.
    std::vector<ProcessorPtr> in_order() const { return {filters, background, autostretch, levels, color_balance}; }
};

struct PostProcessStages {
    AdjustableStages adjustable;
    std::vector<ProcessorPtr> final_processes;

    // Every stage a result goes through, the closing ones last.
    std::vector<ProcessorPtr> whole_chain() const;
};

// The closing stages publish the result's histograms and screen image into the live data.
PostProcessStages make_post_process_stages(DynamicData& live_data);

struct LastFrameStages {
    std::shared_ptr<AutoStretch> autostretch;
    std::vector<ProcessorPtr> final_processes;
};

// The newest frame made ready to be looked at in place of the stack, for focusing and framing:
// autostretched with its own default values, converted, and turned into the live data's
// last-frame image.
LastFrameStages make_last_frame_stages(DynamicData& live_data);

}  // namespace nightloom
