#pragma once

#include "stack/stacker.h"

namespace nightloom {

// Runs the stacking step synchronously, as the worker thread would.
class StepStacker : public Stacker {
public:
    using Stacker::Stacker;
    void step(const ImagePtr& frame) { _handle_item(frame); }
};

}  // namespace nightloom
