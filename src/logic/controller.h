#pragma once
// Session control: builds the processing chain once, moves frames and results from queue to
// queue, keeps the live data current, starts, pauses and stops sessions, and publishes results
// (saves, the web status file, the web server and its browser notices).

#include "core/json_text.h"
#include "model/frame_quality.h"
#include "model/profiles.h"
#include "model/stacking_mode.h"
#include "processing/enhancement/post_process.h"
#include "session_errors.h"
#include "workers/frame_slots.h"
#include "workers/pipeline.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace nightloom {

class DynamicData;
class InputScanner;
class UnfinishedFrames;
class FrameFingerprints;
class Stacker;
class ImageSaver;
class Server;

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
    // While frames wait, the newest stack is still enhanced and shown this often.
    static constexpr int CATCH_UP_REFRESH_MS = 10000;
    // With every frame saved, the stacker waits while more saves than this wait.
    static constexpr int MOST_WAITING_SAVES = 4;
    static const std::map<int, const RunningProfile*>& profiles();

    // The controller fills the live data and tells its observers after each change; the record
    // outlives it.
    explicit Controller(DynamicData& live_data);
    ~Controller() override;

    // The live data this controller keeps current, for those that show it.
    DynamicData& live_data() const { return _live_data; }

    // The enhancement stages whose parameters the window adjusts.
    const AdjustableStages& adjustable_stages() const { return _adjustable; }

    void add_model_observer(ModelObserver* observer);
    void remove_model_observer(ModelObserver* observer);

    void apply_processing();
    // The intake stages and the stacker follow the settings as they now are, from the next
    // frame on; the window calls it once the user has changed them.
    void apply_settings();
    bool get_save_every_image() const { return _save_every_image; }
    void set_save_every_image(bool save) { _save_every_image = save; }
    bool get_align_before_stack() const;
    void set_align_before_stack(bool align);
    StackingMode get_stacking_mode() const;
    void set_stacking_mode(StackingMode mode);
    // Outlier rejection in mean mode; the running profile's choice until set.
    void set_sigma_clipping(bool clipping);
    // How many frames may hold decoded pixels of their own at once.
    int frames_in_flight() const { return _frame_slots.capacity(); }

    // Whether the newest stacked frame can be taken out of the stack again: one frame back, for
    // a frame the user saw was bad (a bump, a car's lights) after it was stacked.
    bool can_drop_last_frame() const;
    // Takes it out: the stack returns to what it was before that frame, exactly, and is shown
    // and saved again; the frame stays "dropped" in the frame log. False when nothing can be.
    bool drop_last_frame();
    // Whether the window shows the newest frame (calibrated, debayered, autostretched) instead
    // of the stack; the stack is still made, saved and served.
    void set_show_last_frame(bool show);
    bool is_showing_last_frame() const { return _show_last_frame; }

    // Throws SessionError or FolderSetupError after reporting "Session start error: {}".
    void start_session();
    void stop_session();
    void pause_session();
    // Stops the session and the web server, asks every worker to stop and waits for them all
    // to end, so that no thread outlives its object and a file being written is completed.
    void shutdown();

    // Result publishing. A newer image for a file name replaces its save still waiting in the
    // queue, so that at most one save per file name waits; timestamped names never meet.
    // Gives the destination queued, or a null text when the folder is not set.
    QString save_image(const ImagePtr& image, const QString& file_extension, const QString& dest_folder_path,
                       QString filename_base, bool add_timestamp = false);
    void save_post_process_result(bool final = false);
    // Queues the linear stack as a 32-bit float FITS in the work folder ("stack_linear-TS.fits",
    // or "stack_linear_final-TS.fits" with the final save) when the save_linear_fits setting is
    // on and there is a stack. The window's save command calls it beside save_image.
    // With the save_extracted_fits setting on and background extraction active, the stack with
    // its background removed goes beside it ("stack_linear_extracted-TS.fits", or
    // "stack_linear_extracted_final-TS.fits"); the linear one is never changed.
    void save_linear_stack(bool final = false);
    void write_stack_info_json();
    enum class WebServerStart {
        reachable,      // running, on an address other machines can reach
        loopback_only,  // running, but on 127.0.0.1 only: no other machine can reach it
        port_in_use,    // not started: the port is taken on the host address
    };
    // Throws a NightloomException when the web folder or the port setting is unusable, the
    // viewer files cannot be copied or the port cannot be bound.
    [[nodiscard]] WebServerStart start_www();
    // Blocking: browsers get two seconds to close their side (ends a stop under way too).
    void stop_www();
    // The same stop without making the GUI thread wait: the server counts as running, and
    // is_www_stopping() is true, until the stop has ended and the observers are told.
    void stop_www_in_background();
    bool is_www_stopping() const { return _web_server_stopper != nullptr; }
    // From the GUI thread and the saver's thread; never waits on a server that is going down.
    void notify_browsers_about_new_image();

    // Handles events until every save requested so far is written or has failed.
    void wait_for_pending_saves();
    // Whether every file of the newest final save (the image, and the linear FITS when that is
    // on) was written; nothing before one is asked for and while one of them waits.
    std::optional<bool> final_save_outcome() const;

    // Waits until every queue is empty and every worker idle (for tools and tests), at most
    // timeout_ms; gives false on time-out.
    bool wait_until_idle(int timeout_ms);

public slots:
    void on_new_image_path(const QString& path);
    void on_new_pre_processed_image(nightloom::ImagePtr image);
    void on_stack_size_changed(int size);
    void on_new_stack_result(nightloom::ImagePtr image);
    void on_new_post_processor_result(nightloom::ImagePtr image);
    void on_frame_reported(const nightloom::FrameReport& report);
    void on_pre_process_queue_size_changed(int size);
    void on_stacker_queue_size_changed(int size);
    void on_post_processor_queue_size_changed(int size);
    void on_saver_queue_size_changed(int size);
    void on_pre_processor_busy();
    void on_pre_processor_waiting();
    void on_stacker_busy();
    void on_stacker_waiting();
    void on_post_processor_busy();
    void on_post_processor_waiting();
    void on_saver_busy();
    void on_saver_waiting();
    void on_save_done(const QString& destination, bool written);
    void collect_metrics();
    void _notify_model_observers(bool image_only = false);

private:
    void _wire();
    void _send_message_to_clients(const JsonMembers& message);
    void _check_image_save_format();
    void _remove_leftover_temporary_files();
    void _add_exposure(const Image& frame_result);
    // Nothing of a stack that is gone may be shown, saved as a final result or served again.
    void _forget_shown_result();
    // The GUI thread's part of a web server stop, once the stopper thread has ended.
    void _finish_www_stop();
    void _expect_final_save(const QString& destination);
    // Hands the newest stack to the enhancement unless frames wait to be stacked and it was
    // shown recently: catching up, each frame is stacked and only the newest stack enhanced.
    void _enhance_newest_stack_when_due();
    // Whether the stacker may take its next frame: with every frame saved, each stack is
    // enhanced for its own file, so the stacker waits for the enhancement and the saver.
    bool _stacker_may_go_on() const;
    static void _setup_web_waiting_image();
    static void _setup_web_static_content();
    // The intake stages, following the settings as they are now.
    std::vector<ProcessorPtr> _make_pre_process_stages() const;

    DynamicData& _live_data;
    const RunningProfile& _profile;
    std::unique_ptr<InputScanner> _input_scanner;
    std::shared_ptr<UnfinishedFrames> _unfinished_frames;
    std::shared_ptr<FrameFingerprints> _frame_fingerprints;  // the session's frames, stacked once each
    std::unique_ptr<Pipeline> _pre_processor;
    std::unique_ptr<Stacker> _stacker;
    std::unique_ptr<Pipeline> _post_processor;
    // The newest frame enhanced for the window while it shows frames instead of the stack.
    SignalingQueue _last_frame_queue;
    std::unique_ptr<Pipeline> _last_frame_processor;
    AdjustableStages _adjustable;
    std::unique_ptr<ImageSaver> _saver;
    ImagePtr _last_stacking_result;
    std::unique_ptr<Server> _web_server;
    QThread* _web_server_thread = nullptr;
    QThread* _web_server_stopper = nullptr;
    std::vector<ModelObserver*> _model_observers;
    QHash<QString, double> _image_timings;
    std::atomic<bool> _save_every_image{false};  // also read by the stacker's thread
    // Frames holding decoded pixels of their own; any more wait as file names.
    FrameSlots _frame_slots{_profile.frames_in_flight()};
    bool _newest_stack_unenhanced = false;
    QElapsedTimer _since_stack_enhanced;
    int _saves_requested = 0;
    int _saves_done = 0;  // written, failed, or superseded while waiting
    bool _final_save_asked = false;
    bool _final_save_failed = false;
    QSet<QString> _final_saves_waiting;
    bool _unusable_exposure_reported = false;
    QTimer _metrics_timer;
    bool _shut_down = false;
    bool _show_last_frame = false;
};

}  // namespace nightloom
