#pragma once

#include "stack/stacker.h"

namespace nightloom {

// Runs the stacking step synchronously, as the worker thread would. It follows the built-in
// settings unless handed others: nothing is read from the settings store.
class StepStacker : public Stacker {
public:
    StepStacker(SignalingQueue& queue, const RunningProfile& profile, const StackingSettings& settings = {})
        : Stacker(queue, profile, settings) {}
    void step(const ImagePtr& frame) { _handle_item(frame); }
};

// The built-in settings with another minimum match count.
inline StackingSettings with_minimum_match_count(int count) {
    StackingSettings settings;
    settings.minimum_match_count = count;
    return settings;
}

}  // namespace nightloom
