#pragma once
// Writes the session's state away from the stacking thread. Only the newest state of a folder
// matters: one handed in while another is being written replaces any that still waits for it.

#include "output/session_store.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace nightloom {

class SessionAutosaver {
public:
    SessionAutosaver();
    // Writes what still waits, then ends.
    ~SessionAutosaver();

    void submit(SavedSession session, const QString& work_folder);
    // Waits until everything handed in is written or has failed; gives whether the newest
    // write succeeded (true when nothing was ever written).
    bool wait();
    // Whether a state handed in is still waiting or being written.
    bool busy();

private:
    void _run();

    std::mutex _mutex;
    std::condition_variable _changed;
    std::map<QString, SavedSession> _waiting;  // by work folder
    bool _writing = false;
    bool _stopping = false;
    bool _last_succeeded = true;
    // A full disk is said once, not after every frame; a write that succeeds again clears it.
    bool _failure_reported = false;
    std::thread _thread;
};

}  // namespace nightloom
