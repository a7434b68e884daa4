#pragma once
// --mode of the commands that stack: the window's stacking mode together with the outlier
// rejection that the running profile otherwise decides, so that each can be measured apart.

#include "model/profiles.h"
#include "model/stacking_mode.h"

#include <QString>

#include <optional>

// The option's line for a command's usage text.
#define NIGHTLOOM_CLI_MODE_HELP \
    "  --mode mean|clip|sum    mean, clip (the mean without outliers such as trails) or sum; default: clip in the photo profile, mean in the visual one\n"

namespace nightloom::cli {

struct StackingChoice {
    QString name;  // "mean", "clip" or "sum"
    StackingMode mode;
    bool sigma_clipping;  // outlier rejection, in mean mode
};

// What --mode names; an empty name stands for the profile's own choice. Nothing for an unknown name.
std::optional<StackingChoice> stacking_choice(const QString& name, const RunningProfile& profile);

// Whether name is one that --mode takes.
bool is_stacking_choice_name(const QString& name);

}  // namespace nightloom::cli
