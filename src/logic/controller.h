#pragma once
// Session control: starts, pauses and stops sessions, keeps the live data current and tells
// its observers, and is the one front the window and the command line call. The work itself is
// its parts': the chain of workers it is handed, the frame router that feeds them, the
// publisher that saves, and the web server's control.

#include "field_solver.h"
#include "model/frame_quality.h"
#include "model/profiles.h"
#include "model/stacking_mode.h"
#include "session_errors.h"
#include "stack/saved_stack.h"
#include "web_server_control.h"
#include "workers/pipeline.h"

#include <QObject>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace nightloom {

class DynamicData;
class FrameRouter;
class InputScanner;
class ProcessingChain;
struct AdjustableStages;
class RemoteControl;
class ResultPublisher;
class SessionKeeper;

// Anything that shows the live data: told after every change.
class ModelObserver {
public:
    virtual ~ModelObserver() = default;
    // image_only: only the result image and its histograms changed.
    virtual void update_display(bool image_only) = 0;
};

class Controller : public QObject {
    Q_OBJECT
public:
    static constexpr int VISUAL_PROFILE = 0;
    static constexpr int PHOTO_PROFILE = 1;
    // A frame of a large sensor takes seconds to stack on a small computer; a stop waits
    // that long for the one in hand.
    static constexpr int FRAMES_IN_FLIGHT_WAIT_MS = 120000;
    static const std::map<int, const RunningProfile*>& profiles();

    // The controller fills the live data and tells its observers after each change; the record
    // outlives it. Runs the program's chain for the profile of the settings.
    explicit Controller(DynamicData& live_data);
    // Runs the chain it is handed (a test's own workers), built on the live data's queues.
    Controller(DynamicData& live_data, std::unique_ptr<ProcessingChain> chain);
    ~Controller() override;

    // The live data this controller keeps current, for those that show it.
    DynamicData& live_data() const { return _live_data; }

    // The enhancement stages whose parameters the window adjusts.
    const AdjustableStages& adjustable_stages() const;

    void add_model_observer(ModelObserver* observer);
    void remove_model_observer(ModelObserver* observer);

    void apply_processing();
    // The intake stages and the stacker follow the settings as they now are, from the next
    // frame on; the window calls it once the user has changed them.
    void apply_settings();
    bool get_save_every_image() const;
    void set_save_every_image(bool save);
    bool get_align_before_stack() const;
    void set_align_before_stack(bool align);
    StackingMode get_stacking_mode() const;
    void set_stacking_mode(StackingMode mode);
    // Outlier rejection in mean mode; the running profile's choice until set.
    void set_sigma_clipping(bool clipping);
    // How many frames may hold decoded pixels of their own at once.
    int frames_in_flight() const;

    // Whether the newest stacked frame can be taken out of the stack again: one frame back, for
    // a frame the user saw was bad (a bump, a car's lights) after it was stacked.
    bool can_drop_last_frame() const;
    // Takes it out: the stack returns to what it was before that frame, exactly, and is shown
    // and saved again; the frame stays "dropped" in the frame log. False when nothing can be.
    bool drop_last_frame();
    // Whether the window shows the newest frame (calibrated, debayered, autostretched) instead
    // of the stack; the stack is still made, saved and served.
    void set_show_last_frame(bool show);
    bool is_showing_last_frame() const;

    // Throws SessionError or FolderSetupError after reporting "Session start error: {}".
    // With resume, the stack saved in the work folder is continued (see SessionKeeper::resume).
    void start_session(bool resume = false);
    // A new session that goes on adding to a saved stack of another night (see
    // SessionKeeper::continue_stack).
    void continue_saved_stack(const QString& path);
    void stop_session();
    void pause_session();
    // Stops the session and the web server, asks every worker to stop and waits for them all
    // to end, so that no thread outlives its object and a file being written is completed.
    void shutdown();

    // Result publishing (ResultPublisher). A newer image for a file name replaces its save
    // still waiting in the queue, so that at most one save per file name waits; timestamped
    // names never meet. Gives the destination queued, or a null text when the folder is not set.
    QString save_image(const ImagePtr& image, const QString& file_extension, const QString& dest_folder_path,
                       QString filename_base, bool add_timestamp = false);
    // The final save waits until the frames in flight at a stop are done: the frame in the
    // stacker's hands is finished and the stack it leaves enhanced, so that the final images
    // hold exactly the frames reported stacked. wait_for_pending_saves() waits for it too.
    void save_post_process_result(bool final = false);
    // Queues the linear stack as a 32-bit float FITS in the work folder ("stack_linear-TS.fits",
    // or "stack_linear_final-TS.fits" with the final save) when the save_linear_fits setting is
    // on and there is a stack. The window's save command calls it beside save_image.
    // With the save_extracted_fits setting on and background extraction active, the stack with
    // its background removed goes beside it ("stack_linear_extracted-TS.fits", or
    // "stack_linear_extracted_final-TS.fits"); the linear one is never changed.
    void save_linear_stack(bool final = false);
    void write_stack_info_json();
    // The session as the viewer page shows it (data.json's members).
    JsonMembers status_members() const;
    // The commands of paired phones; the window gives it its own actions.
    RemoteControl& remote_control() { return *_remote; }
    // After a command: the window, data.json and every page learn the new state.
    void remote_state_changed();
    // The secret of the QR code's address, and a new one (the old one's pages lose their commands).
    QString pairing_token() const;
    void renew_pairing_token();
    using WebServerStart = WebServerControl::Start;
    // Throws a NightloomException when the web folder or the port setting is unusable, the
    // viewer files cannot be copied or the port cannot be bound.
    [[nodiscard]] WebServerStart start_www();
    // Blocking: browsers get two seconds to close their side (ends a stop under way too).
    void stop_www();
    // The same stop without making the GUI thread wait: the server counts as running, and
    // is_www_stopping() is true, until the stop has ended and the observers are told.
    void stop_www_in_background();
    bool is_www_stopping() const;
    // From the GUI thread and the saver's thread; never waits on a server that is going down.
    void notify_browsers_about_new_image();

    // The session's solved field: where the stack points (the same for every later stack, all
    // being aligned on the reference); nothing until a plate solve succeeded.
    const std::optional<SkyWcs>& field() const { return _field; }

    // The folder the stack's images go into: the work folder, or the current target's folder of
    // it once the frames moved on to another target.
    QString output_folder() const;

    // Handles events until every save requested so far is written or has failed.
    void wait_for_pending_saves();
    // Whether every file of the newest final save (the image, and the linear FITS when that is
    // on) was written; nothing before one is asked for and while one of them waits.
    std::optional<bool> final_save_outcome() const;

    // After a stop, handles events until the frames in flight are done (see
    // save_post_process_result), at most timeout_ms; gives false on time-out.
    bool wait_for_frames_in_flight(int timeout_ms);

    // Waits until every queue is empty, every worker idle and the session state written (for
    // tools and tests), at most timeout_ms; gives false on time-out.
    bool wait_until_idle(int timeout_ms);

public slots:
    void on_new_stack_result(nightloom::ImagePtr image);
    void on_new_post_processor_result(nightloom::ImagePtr image);
    void on_frame_reported(nightloom::FrameReport report);
    void on_stack_size_changed(int size);
    void on_field_solved(const nightloom::FieldSolveResult& result);
    void collect_metrics();
    void _notify_model_observers(bool image_only = false);

private:
    void _start_session(bool resume, const QString& stack_to_continue);
    void _wire();
    void _add_exposure(const Image& frame_result);
    // Makes the final save asked for, once the frames in flight are done (or at once).
    void _save_final(bool even_unsettled = false);
    JsonMembers _session_state() const;
    // Asks for a plate solve of the reference, and of the stack at the sizes where more stars
    // and less noise may solve what the reference did not, until the field is known
    // (controller_field.cpp).
    void _solve_field_when_due(const ImagePtr& stack);
    void _forget_field();
    // The frames moved on to another target (controller_targets.cpp).
    void _on_target_changed(const SavedStack& finished, const ImagePtr& finished_stack, const QString& next_target);

    DynamicData& _live_data;
    // Declared before the parts that work on it, so that it goes last: its workers stop and end
    // before anything they report to is gone.
    std::unique_ptr<ProcessingChain> _chain;
    std::unique_ptr<InputScanner> _input_scanner;
    std::unique_ptr<FrameRouter> _router;
    std::unique_ptr<ResultPublisher> _publisher;
    std::unique_ptr<WebServerControl> _web;
    std::unique_ptr<SessionKeeper> _keeper;
    std::unique_ptr<FieldSolver> _field_solver;
    std::optional<SkyWcs> _field;
    Image _reference_hints;         // the reference's optics and pointing, without pixels
    bool _field_hopeless = false;   // no index files: no later stack can solve either
    unsigned _field_reference = 0;  // counts the references; a solve of an earlier one is void
    // Frames of a stack taken up at the session's start (resumed, or continued on another night):
    // the solves of the stack are due at this night's frame counts, not at the stack's.
    int _taken_up_frames = 0;
    std::optional<QString> _field_reference_frame;  // the reference's path, for the stacker's pointing
    std::unique_ptr<RemoteControl> _remote;
    std::vector<ModelObserver*> _model_observers;
    bool _unusable_exposure_reported = false;
    bool _final_save_held = false;  // asked for while frames were in flight
    QTimer _metrics_timer;
    bool _shut_down = false;
};

}  // namespace nightloom
