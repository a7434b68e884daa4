#pragma once
// Keeps the session's stack in the work folder as it grows, so that a crash, a power cut or a
// stop loses none of it, and takes a saved one up again.

#include "session_autosaver.h"

namespace nightloom {

class DynamicData;
class Stacker;

class SessionKeeper {
public:
    SessionKeeper(DynamicData& live_data, Stacker& stacker) : _live_data(live_data), _stacker(stacker) {}

    // A new session: its images go into the work folder until the frames move to another target.
    void start_session();
    // After each change of the stack's size: saves every autosave_every_frames frames.
    void note_stack_size(int size);
    // Saves the stack as it is now (at a stop), when it holds frames not saved yet.
    void save_now();
    // The stack of a target the frames left, with the frames the log tells of it, saved in its
    // folder of the work folder (named after it, made now for the first target); the next
    // target gets a folder of its own. Gives the finished target's folder, empty when there is
    // no work folder.
    QString set_aside(const SavedStack& finished, const QString& next_target);
    // The folder the current target's images go into: empty (the work folder) until the frames
    // first moved to another target.
    const QString& target_folder() const { return _target_folder; }
    // Waits for the saves asked for; gives whether the newest succeeded.
    bool wait() { return _autosaver.wait(); }
    bool saving() { return _autosaver.busy(); }
    // The saved stack of the work folder becomes the stacker's, with the choices that made it
    // and its frame log. Throws SessionError when it cannot be continued; nothing is then
    // changed.
    void resume(const QString& work_folder);
    // Another night on a saved stack (see load_stack_to_continue): its frames are aligned on
    // the saved stack's reference and added to it, under the choices of now. Throws
    // SessionError when it cannot be continued; nothing is then changed.
    void continue_stack(const QString& path);

    // The stack's solved field, saved with it; after a resume or a continue, the saved one.
    const std::optional<SkyWcs>& field() const { return _field; }
    void set_field(const std::optional<SkyWcs>& field) { _field = field; }

private:
    // The saved session's frames and exposure become the session's own.
    void _take_up(const SavedSession& session);

    DynamicData& _live_data;
    Stacker& _stacker;
    int _saved_size = 0;
    QString _target_folder;  // absolute; empty: the work folder itself
    // Where the current target's frames begin in the frame log.
    std::size_t _target_first_frame = 0;
    // The frames of the current target, as the log tells them.
    std::vector<FrameReport> _target_frames() const;
    std::optional<SkyWcs> _field;
    SessionAutosaver _autosaver;
};

}  // namespace nightloom
