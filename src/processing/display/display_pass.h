#pragma once
// What closes the post-process chain, in one pass over the stack: each row is stretched,
// levelled and colour balanced in a few rows' worth of memory, and goes straight into the
// result's 16-bit samples, their histograms and the screen image. Done stage after stage, the
// same work wrote and read a full-size float copy of the stack once per stage.

#include "processing/enhancement/auto_stretch.h"
#include "processing/enhancement/color_balance.h"
#include "processing/enhancement/levels.h"
#include "workers/pipeline.h"

namespace nightloom {

class DynamicData;

class DisplayPass : public ImageProcessor {
public:
    // Where the screen image goes: the enhanced stack's, with its histograms, or the newest
    // frame's, shown in its place while framing.
    enum class Shows { stack, last_frame };

    // Follows the parameters of the given stages as they are at each image (levels and colour
    // balance may be null: the newest frame is only stretched); publishes into live_data, which
    // outlives the stage.
    DisplayPass(std::shared_ptr<AutoStretch> autostretch, std::shared_ptr<Levels> levels,
                std::shared_ptr<ColorBalance> color_balance, DynamicData& live_data, Shows shows);

    // Given a stack (grey or colour first, any element type; it is only read): a new image in
    // the output layout, as AutoStretch, Levels, ColorBalance and ConvertForOutput one after
    // another make it, and the histograms and screen image that HistogramComputer and
    // QImageGenerator (or LastFrameImageGenerator) would publish from it.
    ImagePtr process_image(const QueueItem& item) override;

private:
    std::shared_ptr<AutoStretch> _autostretch;
    std::shared_ptr<Levels> _levels;
    std::shared_ptr<ColorBalance> _color_balance;
    DynamicData& _live_data;
    Shows _shows;
};

}  // namespace nightloom
