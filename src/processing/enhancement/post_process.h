#pragma once
// The post-process chain as the controller and the command-line tools build it: the
// adjustable stages (FilterCombination, BackgroundExtraction, AutoStretch, Levels,
// ColorBalance), of which the filters' combination and the background extraction run by
// themselves on the linear stack and the others' work is done by the
// display pass that closes the chain, straight into the 16-bit result, its histograms and its
// screen image.

#include "processing/display/display_pass.h"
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

    // In the order their work is done.
    std::vector<ProcessorPtr> in_order() const { return {filters, background, autostretch, levels, color_balance}; }
};

struct PostProcessStages {
    AdjustableStages adjustable;
    // Follows the autostretch's, the levels' and the colour balance's parameters.
    std::shared_ptr<DisplayPass> display;

    // Every stage a result goes through: the filters' combination, the background extraction,
    // then the display pass.
    std::vector<ProcessorPtr> whole_chain() const { return {adjustable.filters, adjustable.background, display}; }
};

// The display pass publishes the result's histograms and screen image into the live data.
PostProcessStages make_post_process_stages(DynamicData& live_data);

struct LastFrameStages {
    std::shared_ptr<AutoStretch> autostretch;
    std::shared_ptr<DisplayPass> display;  // follows autostretch's parameters
};

// The newest frame made ready to be looked at in place of the stack, for focusing and framing:
// autostretched with its own default values, converted, and turned into the live data's
// last-frame image.
LastFrameStages make_last_frame_stages(DynamicData& live_data);

}  // namespace nightloom
