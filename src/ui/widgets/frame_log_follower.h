#pragma once
// Follows the session's frame log from one refresh of the window to the next and tells what
// changed since: the reports that came, the stacked frames the user dropped, or a log that was
// cleared for a new session. Each refresh then costs what changed, not what the night holds.

#include "model/frame_quality.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace nightloom {

struct FrameLogChanges {
    // The log is not the one followed so far (cleared, or cleared and filled again): every
    // report counts as new.
    bool restarted = false;
    // Reports from this index on are new.
    std::size_t first_new = 0;
    // Older reports whose verdict changed (stacked, then dropped), newest first.
    std::vector<std::size_t> changed;

    bool any(const FrameLog& log) const { return restarted || first_new < log.reports().size() || !changed.empty(); }
};

class FrameLogFollower {
public:
    FrameLogChanges follow(const FrameLog& log);

private:
    std::size_t _seen = 0;
    QString _newest_seen_frame;
    // The reports seen stacked, oldest first and not known to be dropped: a drop takes the
    // newest of them, then the one before.
    std::vector<std::size_t> _stacked;
};

}  // namespace nightloom
