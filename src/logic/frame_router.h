#pragma once
// Moves frames and stacks from queue to queue on the GUI thread: the only one that puts into
// the pre-process, stacker, post-process and last-frame queues. It keeps the newest stack and
// decides when it is enhanced: while frames wait to be stacked, only now and then. It counts
// what it handed to each worker until it has come out, so that a stop knows when the frames
// in flight are done, and gives the verdict of each frame that never reaches the stacker.

#include "model/frame_quality.h"
#include "model/image.h"
#include "workers/pipeline.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <atomic>
#include <optional>

namespace nightloom {

class DynamicData;
class ProcessingChain;

class FrameRouter : public QObject {
    Q_OBJECT
public:
    // While frames wait, the newest stack is still enhanced and shown this often.
    static constexpr int CATCH_UP_REFRESH_MS = 10000;
    // With every frame saved, the stacker waits while more saves than this wait.
    static constexpr int MOST_WAITING_SAVES = 4;

    // Sets the stacker's gate: call before the chain starts.
    FrameRouter(DynamicData& live_data, ProcessingChain& chain);

    // A new session: nothing of the last one is shown, saved as its result or timed.
    void start_session();
    // Frames waiting as names, as pixels or set aside are named as not stacked; the frame in
    // the stacker's hands is finished, and the stack as it then stands is shown.
    void stop_session();
    // Whether every frame handed to the intake and the stacker has come out, and the newest
    // stack has been enhanced: the stack and its picture then hold what was reported.
    bool settled() const;

    bool save_every_image() const { return _save_every_image; }
    void set_save_every_image(bool save) { _save_every_image = save; }
    void set_show_last_frame(bool show);
    bool is_showing_last_frame() const { return _show_last_frame; }

    // The newest stack, or nothing.
    const ImagePtr& last_stacking_result() const { return _last_stacking_result; }
    // Takes the new stack (the newest result before a frame that was taken out) and shows it;
    // nothing left means the stack is empty and nothing of it may be shown any more.
    void replace_stack(ImagePtr stack);
    // Queues the newest stack for enhancement again, when there is one and none waits.
    void enhance_again();
    // Queues a stack for enhancement into the file its destination names, not to be shown: no
    // newer stack takes its place in the queue.
    void enhance_for_file(const ImagePtr& stack);
    // Seconds since the scanner reported the frame, when it did in this session.
    std::optional<double> seconds_since_reported(const QString& path) const;
    // Hands the newest stack to the enhancement unless frames wait to be stacked and it was
    // shown recently: catching up, each frame is stacked and only the newest stack enhanced.
    void enhance_newest_stack_when_due();

signals:
    // The verdict of a frame that the stacker never judged: failed or a duplicate at intake,
    // late at a stop.
    void frame_verdict_signal(const nightloom::FrameReport& report);
    // Everything handed on has come out (see settled()).
    void settled_signal();

public slots:
    void on_new_image_path(const QString& path);
    // A file set aside while it was written comes back, unless its session has ended.
    void on_unfinished_frame_back(const QString& path);
    void on_new_pre_processed_image(nightloom::ImagePtr image);
    void on_new_stack_result(nightloom::ImagePtr image);

private:
    void _put_frame_path(const QString& path);
    void _put_for_enhancement(const ImagePtr& stack);
    // Gives how many stacks no longer wait.
    int _clear_enhancements();
    // The worker has ended one more item of those counted.
    void _came_out(int& handed_on);
    void _on_intake_dropped(const QString& frame, const DropNote& note);
    void _not_stacked(const QString& frame);
    // Whether the stacker may take its next frame: with every frame saved, each stack is
    // enhanced for its own file, so the stacker waits for the enhancement and the saver.
    bool _stacker_may_go_on() const;
    void _forget_shown_result();

    DynamicData& _live_data;
    ProcessingChain& _chain;
    ImagePtr _last_stacking_result;
    QHash<QString, double> _image_timings;
    std::atomic<bool> _save_every_image{false};  // also read by the stacker's thread
    bool _show_last_frame = false;
    bool _newest_stack_unenhanced = false;
    QElapsedTimer _since_stack_enhanced;
    // Items put on each worker's queue and not yet out of it; a queue emptied at once counts
    // its items out.
    int _in_intake = 0;
    int _in_stacker = 0;
    int _in_enhancement = 0;
};

}  // namespace nightloom
