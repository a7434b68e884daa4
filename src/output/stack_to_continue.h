#pragma once
// A stack to continue on another night: a saved session (a work folder, or its session folder)
// or a linear FITS file that Nightloom wrote (its stack planes, the frame count and exposure of
// its header, the sky coordinates when its field was solved).

#include "output/session_store.h"

#include <QString>

#include <optional>

namespace nightloom {

// Throws SessionStoreError, with the reason in words for the user, for anything that is not a
// whole saved session or a whole Nightloom linear stack; nothing of it is then used.
SavedSession load_stack_to_continue(const QString& path);

// What the choice of a stack to continue shows of it; the reason it cannot be continued in
// problem otherwise.
std::optional<SessionSummary> summary_of_stack_to_continue(const QString& path, QString* problem);

}  // namespace nightloom
