#include "post_process.h"

#include "processing/display/histogram_computer.h"
#include "processing/display/qimage_generator.h"
#include "processing/enhancement/convert_for_output.h"

namespace nightloom {

std::vector<ProcessorPtr> PostProcessStages::whole_chain() const {
    std::vector<ProcessorPtr> chain = adjustable.in_order();
    chain.insert(chain.end(), final_processes.begin(), final_processes.end());
    return chain;
}

PostProcessStages make_post_process_stages(DynamicData& live_data) {
    return {{std::make_shared<FilterCombination>(), std::make_shared<BackgroundExtraction>(),
             std::make_shared<AutoStretch>(), std::make_shared<Levels>(), std::make_shared<ColorBalance>()},
            {std::make_shared<ConvertForOutput>(), std::make_shared<HistogramComputer>(live_data),
             std::make_shared<QImageGenerator>(live_data)}};
}

LastFrameStages make_last_frame_stages(DynamicData& live_data) {
    return {std::make_shared<AutoStretch>(),
            {std::make_shared<ConvertForOutput>(), std::make_shared<LastFrameImageGenerator>(live_data)}};
}

}  // namespace nightloom
