#pragma once
// The settings the stacker follows. The controller hands it a fresh copy whenever the user
// changes them, so that a change applies from the next frame, and each frame is aligned and
// judged by one set of values throughout.

#include "quality_gate.h"

#include <optional>

namespace nightloom {

// Optics that give star sizes in arcseconds, for frames whose header tells none (0: unknown).
struct OpticsDefaults {
    double pixel_size_um = 0;
    double focal_length_mm = 0;
    double pixel_scale_arcsec = 0;  // the plate solver's hint, when neither of the two is set
};

struct StackingSettings {
    int minimum_match_count = 25;
    std::optional<bool> quality_gate;  // nothing: the running profile's choice
    QualityLimits quality_limits;
    OpticsDefaults optics;
    // A frame of another target (its OBJECT) starts a stack of its own.
    bool stack_per_target = true;

    // The settings as they are now.
    static StackingSettings current();
};

}  // namespace nightloom
