/*
 * Wires up the chains for the stack and for the last frame, handing each display pass the same
 * stage objects that are returned to the caller.
 */
#include "post_process.h"

namespace nightloom {

PostProcessStages make_post_process_stages(DynamicData& live_data) {
    AdjustableStages adjustable{std::make_shared<FilterCombination>(), std::make_shared<BackgroundExtraction>(),
                                std::make_shared<AutoStretch>(), std::make_shared<Levels>(),
                                std::make_shared<ColorBalance>()};
    // Built before the return below moves the stages out, which would leave these pointers null.
    auto display = std::make_shared<DisplayPass>(adjustable.autostretch, adjustable.levels, adjustable.color_balance,
                                                 live_data, DisplayPass::Shows::stack);
    return {std::move(adjustable), std::move(display)};
}

LastFrameStages make_last_frame_stages(DynamicData& live_data) {
    auto autostretch = std::make_shared<AutoStretch>();
    // The nulls stand for levels and colour balance, which this chain does without.
    auto display =
        std::make_shared<DisplayPass>(autostretch, nullptr, nullptr, live_data, DisplayPass::Shows::last_frame);
    return {std::move(autostretch), std::move(display)};
}

}  // namespace nightloom
