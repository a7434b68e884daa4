#pragma once
// Moves frames and stacks from queue to queue on the GUI thread: the only one that puts into
// the pre-process, stacker, post-process and last-frame queues. It keeps the newest stack and
// decides when it is enhanced: while frames wait to be stacked, only now and then.

#include "model/image.h"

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
    // Frames waiting as names or as pixels are dropped; the stack as it stands is shown.
    void stop_session();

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
    // Seconds since the scanner reported the frame, when it did in this session.
    std::optional<double> seconds_since_reported(const QString& path) const;
    // Hands the newest stack to the enhancement unless frames wait to be stacked and it was
    // shown recently: catching up, each frame is stacked and only the newest stack enhanced.
    void enhance_newest_stack_when_due();

public slots:
    void on_new_image_path(const QString& path);
    // A file set aside while it was written comes back, unless its session has ended.
    void on_unfinished_frame_back(const QString& path);
    void on_new_pre_processed_image(nightloom::ImagePtr image);
    void on_new_stack_result(nightloom::ImagePtr image);

private:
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
};

}  // namespace nightloom
