#pragma once
// A session's stack kept in the work folder, so that it outlives the program: a crash, a power
// cut, a stop and a start again. The folder "session" holds one FITS file of the stack's planes
// (with frames through filters, every filter's) and a JSON manifest that names it and holds
// everything else (see the guide's "Saved sessions").
// The manifest is written last, beside the one it replaces, and renamed over it: a kill at any
// moment leaves one whole state, the older or the newer.

#include "model/frame_quality.h"
#include "model/sky_wcs.h"
#include "model/stacking_mode.h"
#include "stack/saved_stack.h"
#include "stack/stacking_settings.h"

#include <QDateTime>
#include <QString>

#include <stdexcept>
#include <vector>

namespace nightloom {

// Why a state could not be written or read, in words for the user.
class SessionStoreError : public std::runtime_error {
public:
    explicit SessionStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The choices that shaped the stack: a resumed session takes them up again.
struct StackChoices {
    StackingMode mode = StackingMode::mean;
    bool align = true;
    bool sigma_clipping = false;
    StackingSettings settings;
};

struct SavedSession {
    SavedStack stack;
    StackChoices choices;
    std::vector<FrameReport> frames;  // every frame of the session's target, in arrival order
    // The folder of the work folder the stack's images go into, once the frames moved on from
    // the session's first target; empty: the work folder itself.
    QString target_folder;
    QDateTime saved_at;               // UTC
    std::optional<SkyWcs> field;      // where the stack lies on the sky, once solved
};

// What the offer to continue tells of a saved session.
struct SessionSummary {
    QString object;
    int frames = 0;
    double exposure = 0;  // seconds
    QDateTime saved_at;
};

// The folder of the saved state within a work folder.
QString session_folder(const QString& work_folder);

// Writes the state into session_folder(work_folder), making the folder when needed. Throws
// SessionStoreError; the state written before is then still whole.
void save_session(const SavedSession& session, const QString& work_folder);

// Reads the state saved in the work folder. Throws SessionStoreError when there is none, or it
// is cut short, of another format version or inconsistent: nothing of it is then used.
SavedSession load_session(const QString& work_folder);
// The same from the session folder itself.
SavedSession load_session_folder(const QString& folder);
// Whether the folder holds a manifest (a session folder, not a work folder).
bool is_session_folder(const QString& folder);

// The summary of the saved state, read from its manifest alone; nothing when there is no
// readable one.
std::optional<SessionSummary> saved_session_summary(const QString& work_folder);
// The same from the session folder itself.
std::optional<SessionSummary> session_folder_summary(const QString& folder);

}  // namespace nightloom
