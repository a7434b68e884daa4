/*
 * Builds two sets of post-process stages, each a pair of ordered lists. Every call makes new stage
 * objects, so the two sets share no stage.
 */
#include "post_process.h"

#include "processing/auto_stretch.h"
#include "processing/background_extraction.h"
#include "processing/color_balance.h"
#include "processing/convert_for_output.h"
#include "processing/histogram_computer.h"
#include "processing/levels.h"
#include "processing/qimage_generator.h"

namespace nightloom {

PostProcessStages make_post_process_stages() {
    return {{std::make_shared<BackgroundExtraction>(), std::make_shared<AutoStretch>(), std::make_shared<Levels>(), std::make_shared<ColorBalance>()},
            {std::make_shared<ConvertForOutput>(), std::make_shared<HistogramComputer>(),
             std::make_shared<QImageGenerator>()}};
}

// Only stretches and converts ahead of LastFrameImageGenerator: background extraction, levels,
// colour balance and the histogram are left out.
PostProcessStages make_last_frame_stages() {
    return {{std::make_shared<AutoStretch>()},
            {std::make_shared<ConvertForOutput>(), std::make_shared<LastFrameImageGenerator>()}};
}

}  // namespace nightloom
