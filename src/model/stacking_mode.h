#pragma once
// How the stacker combines each new frame with the stack. A value, never a label: labels are
// translated, and a comparison of texts made before the translations are installed would take
// every mode for every other.

#include <QString>

namespace nightloom {

enum class StackingMode {
    mean,  // the stack is the average of its frames
    sum,   // the stack is the total of its frames
};

// The mode's name as the user reads it, in the installed language.
QString label_of(StackingMode mode);

}  // namespace nightloom
