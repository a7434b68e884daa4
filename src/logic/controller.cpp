/*
 * Runs a session from start to stop: it connects the scanner, router, processing chain, publisher,
 * keeper and web server, and turns their signals into live data, status files and observer
 * updates. A path found by the scanner goes to the router; a stack result comes back here for its
 * exposure and sky field before the router gets it; an enhanced result becomes the shown picture
 * and is saved. Frames may still be in flight after a stop, so a requested final save is held
 * until the router has settled. Shutdown makes a save still held, then ends the saves and the web
 * server before the chain.
 */
#include "controller.h"
#include "frame_router.h"
#include "logic_logger.h"
#include "processing_chain.h"
#include "remote_control.h"
#include "result_publisher.h"
#include "session_keeper.h"
#include "session_status.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/system_resources.h"
#include "core/text_forms.h"
#include "core/trace.h"
#include "folder_checks.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "output/image_saver.h"
#include "scanner/input_scanner.h"
#include "stack/stacker.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
const auto& logger = logic_logger;

// Up to three decimals, trailing zeros dropped, at least one decimal kept: 2.0, 2.5, 12.346.
QString seconds_text(double seconds) {
    // 2.5 starts as "2.500" and loses two zeros; 2 starts as "2.000" and stops at "2.0", because
    // the loop leaves a zero that follows the point.
    QString text = QString::number(seconds, 'f', 3);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0"))) text.chop(1);
    return text;
}

// The profile is read once, while the controller makes its chain. The returned reference stays
// valid because the profiles are static objects in Controller::profiles().
const RunningProfile& profile_from_settings() {
    const int code = config::get_profile();
    const auto found = Controller::profiles().find(code);
    // An unknown code (a hand-edited file) falls back to the visual profile rather than failing to start.
    if (found == Controller::profiles().end()) {
        logger().warning(QStringLiteral("Unknown running profile %1 in settings: using the visual profile").arg(code));
        return *Controller::profiles().at(Controller::VISUAL_PROFILE);
    }
    logger().debug(QStringLiteral("Using running profile: %1").arg(code));
    return *found->second;
}
}  // namespace

// Function-local statics are built at the first call and last until the program ends, so callers
// may keep the pointers and must not delete them.
const std::map<int, const RunningProfile*>& Controller::profiles() {
    static const VisualProfile visual;
    static const PhotoProfile photo;
    static const std::map<int, const RunningProfile*> table{{VISUAL_PROFILE, &visual}, {PHOTO_PROFILE, &photo}};
    return table;
}

Controller::Controller(DynamicData& live_data)
    : Controller(live_data, ProcessingChain::make(live_data, profile_from_settings())) {}

// The order matters: live data is put into its resting state, the helpers are made, the signals
// are connected, and the chain starts last. A chain started earlier could emit results that nobody
// receives.
Controller::Controller(DynamicData& live_data, std::unique_ptr<ProcessingChain> chain)
    : _live_data(live_data), _chain(std::move(chain)) {
    NL_TRACE(this);
    _live_data.session.set_status(Session::stopped);
    _live_data.set_web_server_running(false);
    for (const DynamicData::Worker worker : DynamicData::WORKERS) _live_data.set_busy(worker, false);
    _live_data.set_last_timing(0);

    _input_scanner = InputScanner::create_scanner();
    _router = std::make_unique<FrameRouter>(_live_data, *_chain);
    _publisher = std::make_unique<ResultPublisher>(_live_data, *_chain);
    _web = std::make_unique<WebServerControl>(_live_data, [this] { write_stack_info_json(); });
    _keeper = std::make_unique<SessionKeeper>(_live_data, *_chain->stacker);
    _remote = std::make_unique<RemoteControl>(*this);
    // The handler keeps a plain pointer, so the remote control must live for as long as the web
    // server can pass commands to it.
    _web->set_command_handler(
        [remote = _remote.get()](const RemoteCommand& command, const Server::CommandReply& reply) {
            remote->receive(command, reply);
        });
    _chain->notify_browsers = [this] { notify_browsers_about_new_image(); };

    _wire();
    connect(&_live_data.session, &Session::status_changed_signal, this, [this] {
        _notify_model_observers();
        // The pages show whether the session runs: a start, pause or stop at the window too.
        write_stack_info_json();
        _web->notify_browsers_about_status();
    });
    _metrics_timer.setInterval(2000);
    connect(&_metrics_timer, &QTimer::timeout, this, &Controller::collect_metrics);
    _metrics_timer.start();
    // Started once every signal has its receiver.
    _chain->start();
}

Controller::~Controller() { shutdown(); }

// Meant to run once per controller, since a second run would connect each signal twice. Workers
// may emit from threads of their own; with the controller as receiver, Qt then queues the call and
// runs it in the controller's thread, which is why the lambdas can update observers directly.
void Controller::_wire() {
    _field_solver = std::make_unique<FieldSolver>();
    connect(_field_solver.get(), &FieldSolver::field_solved_signal, this, &Controller::on_field_solved);
    ProcessingChain& chain = *_chain;
    connect(_input_scanner.get(), &InputScanner::new_image_path_signal, _router.get(), &FrameRouter::on_new_image_path);
    connect(&chain, &ProcessingChain::unfinished_frame_back_signal, _router.get(),
            &FrameRouter::on_unfinished_frame_back);
    connect(chain.pre_processor.get(), &Pipeline::new_result_signal, _router.get(),
            &FrameRouter::on_new_pre_processed_image);
    connect(chain.stacker.get(), &Stacker::stack_size_changed_signal, this, &Controller::on_stack_size_changed);
    connect(chain.stacker.get(), &Stacker::new_result_signal, this, &Controller::on_new_stack_result);
    connect(chain.stacker.get(), &Stacker::frame_reported_signal, this, &Controller::on_frame_reported);
    connect(chain.stacker.get(), &Stacker::target_changed_signal, this, &Controller::_on_target_changed);
    connect(chain.post_processor.get(), &Pipeline::new_result_signal, this, &Controller::on_new_post_processor_result);
    // A new picture of the last frame matters only while that view is chosen; otherwise the
    // display keeps showing the stack and needs no redraw.
    connect(chain.last_frame_processor.get(), &Pipeline::new_result_signal, this, [this] {
        if (_router->is_showing_last_frame()) _notify_model_observers(true);
    });
    connect(_web.get(), &WebServerControl::state_changed_signal, this, [this] { _notify_model_observers(); });
    // The router's verdicts share a slot with the stacker's, so both kinds of report reach the
    // frame log in the same way.
    connect(_router.get(), &FrameRouter::frame_verdict_signal, this, &Controller::on_frame_reported);
    // Settling can also happen in the middle of a session, hence the check before the keeper
    // saves. _save_final() returns at once unless a final save is being held, so calling it each
    // time costs nothing.
    connect(_router.get(), &FrameRouter::settled_signal, this, [this] {
        if (_live_data.session.is_stopped()) _keeper->save_now();
        _save_final();
    });

    const struct {
        SignalingQueue& queue;
        const char* text;
    } queues[] = {{_live_data.pre_process_queue, "New pre-processor queue size: "},
                  {_live_data.stacker_queue, "New stacker queue size : "},
                  {_live_data.process_queue, "New post-processor queue size: "},
                  {_live_data.save_queue, "New saver queue size : "}};
    // The array is gone when this method returns, so the lambda copies the text pointer, which
    // leads to a literal that lasts as long as the program. The worker loop below copies its
    // figure for the same reason.
    for (const auto& watched : queues)
        connect(&watched.queue, &SignalingQueue::size_changed_signal, this, [this, text = watched.text](int size) {
            logger().debug(QLatin1String(text) + QString::number(size));
            _notify_model_observers();
        });

    const struct {
        QueueConsumer* worker;
        DynamicData::Worker figure;
    } workers[] = {{chain.pre_processor.get(), DynamicData::Worker::pre_processor},
                   {chain.stacker.get(), DynamicData::Worker::stacker},
                   {chain.post_processor.get(), DynamicData::Worker::post_processor},
                   {chain.saver.get(), DynamicData::Worker::saver}};
    for (const auto& worker : workers) {
        connect(worker.worker, &QueueConsumer::busy_signal, this, [this, figure = worker.figure] {
            _live_data.set_busy(figure, true);
            _notify_model_observers();
        });
        connect(worker.worker, &QueueConsumer::waiting_signal, this, [this, figure = worker.figure] {
            _live_data.set_busy(figure, false);
            _notify_model_observers();
        });
    }
}

const AdjustableStages& Controller::adjustable_stages() const { return _chain->stages; }

// Observers are not owned: each must be removed before it is destroyed. One added twice is updated
// twice, and a single removal takes out both entries.
void Controller::add_model_observer(ModelObserver* observer) {
    NL_TRACE(this);
    _model_observers.push_back(observer);
}

void Controller::remove_model_observer(ModelObserver* observer) {
    NL_TRACE(this);
    std::erase(_model_observers, observer);
}

void Controller::_notify_model_observers(bool image_only) {
    // Walk the list as it was: an observer may unregister itself from update_display.
    const std::vector<ModelObserver*> observers = _model_observers;
    // An observer that another one removes during this walk is still in the copy and still gets
    // its call, so it must outlive the walk.
    for (ModelObserver* observer : observers) observer->update_display(image_only);
}

void Controller::apply_processing() {
    NL_TRACE(this);
    _router->enhance_again();
}

// These accessors pass straight to the part that holds the value, so the controller keeps no copy
// that could disagree with it.
bool Controller::get_save_every_image() const { return _router->save_every_image(); }
void Controller::set_save_every_image(bool save) { _router->set_save_every_image(save); }
bool Controller::get_align_before_stack() const { return _chain->stacker->align_before_stack(); }
void Controller::set_align_before_stack(bool align) { _chain->stacker->set_align_before_stack(align); }
StackingMode Controller::get_stacking_mode() const { return _chain->stacker->stacking_mode(); }
void Controller::set_stacking_mode(StackingMode mode) { _chain->stacker->set_stacking_mode(mode); }
void Controller::set_sigma_clipping(bool clipping) { _chain->stacker->set_sigma_clipping(clipping); }
int Controller::frames_in_flight() const { return _chain->frame_slots.capacity(); }
bool Controller::is_showing_last_frame() const { return _router->is_showing_last_frame(); }
bool Controller::is_www_stopping() const { return _web->is_stopping(); }

// Used at the start of a session from stopped, and callable on its own to hand changed settings to
// the parts that are already built.
void Controller::apply_settings() {
    // intake_stages is an optional function; when it is empty, the pre-processor keeps the
    // processes it has.
    if (_chain->intake_stages) _chain->pre_processor->replace_final_processes(_chain->intake_stages());
    _chain->stacker->set_settings(StackingSettings::current());
    _web->follow_settings();
}

// Both public ways to start share one routine: an empty path means that no particular saved stack
// is to be continued.
void Controller::start_session(bool resume) { _start_session(resume, {}); }

void Controller::continue_saved_stack(const QString& path) { _start_session(false, path); }

// From stopped, everything of the last session is cleared and a saved stack may be taken up; from
// paused or running, only the scanner is started again and the stack stays. A failure is reported
// and thrown on to the caller with the status unchanged, although the clearing done before it is
// not undone.
void Controller::_start_session(bool resume, const QString& stack_to_continue) {
    NL_TRACE(this);
    try {
        if (_live_data.session.is_stopped()) {
            MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Starting new session..."));
            _live_data.set_has_new_warnings(false);
            _chain->stacker->reset();
            _live_data.clear_frame_log();
            _keeper->start_session();
            _live_data.set_last_frame_qimage(nullptr);
            // Nothing of the previous session may be shown, saved as this one's final result
            // or served again.
            _router->start_session();
            _live_data.set_last_timing(0);
            _live_data.set_total_exposure_time(0);
            _unusable_exposure_reported = false;
            apply_settings();
            check_session_folders(config::get_scan_folder_path(), config::get_work_folder_path(),
                                  config::get_web_folder_path());
            // The old field goes before the keeper's field is read further down; the other way
            // round, the field of a stack taken up would be lost.
            _forget_field();
            // Comes after the stacker's reset and apply_settings(), so the saved stack meets a
            // cleared stacker with the current settings. A reset after this point would throw away
            // what was taken up.
            if (resume) _keeper->resume(config::get_work_folder_path());
            if (!stack_to_continue.isEmpty()) _keeper->continue_stack(stack_to_continue);
            const ImagePtr taken_up = _chain->stacker->last_stack();
            // Zero when nothing was taken up or when the stack carries no record.
            _taken_up_frames = taken_up && taken_up->stack_record ? taken_up->stack_record->frame_count : 0;
            _publisher->set_target_folder(_keeper->target_folder());
            try {
                _publisher->prepare_session();
            } catch (const std::system_error& error) {
                // The outer handler catches only SessionError, so a file system failure is turned
                // into one to be reported like the other start errors. The scanner's exceptions
                // are converted below for the same reason.
                throw SessionError(QStringLiteral("Web folder could not be prepared"), QString::fromUtf8(error.what()));
            }
            // A stack taken up lies where it lay on the sky: annotations and headers need no new solve.
            if (const std::optional<SkyWcs>& field = _keeper->field()) {
                _field = field;
                _publisher->set_field(_field);
            }
            write_stack_info_json();
            notify_browsers_about_new_image();
            // A stack taken up is shown at once, not only once this night's first frame is stacked.
            if (taken_up) _router->replace_stack(taken_up);
        } else {
            MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Restarting input scanner ..."));
        }
        try {
            _input_scanner->start();
        } catch (const std::exception& error) {
            throw SessionError(QStringLiteral("Input scanner could not start"), QString::fromUtf8(error.what()));
        }
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Input scanner started"));
    } catch (const SessionError& error) {
        // Reported here for the user, then thrown on so that the caller also learns that no
        // session is running because of this call.
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session start error: {}"), {error.message});
        throw;
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session running in mode {} with alignment {}"),
                              {label_of(get_stacking_mode()), text_of(get_align_before_stack())});
    // Set last, once the scanner has started, so no failed start is ever announced as a running
    // session.
    _live_data.session.set_status(Session::running);
}

void Controller::stop_session() {
    NL_TRACE(this);
    if (_live_data.session.is_stopped()) return;
    // Set before the router is stopped: the settled handler in _wire() saves the session only if
    // it already reads as stopped, and would skip that save if the router settled first.
    _live_data.session.set_status(Session::stopped);
    _input_scanner->stop();
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Input scanner stopped"));
    _router->stop_session();
    _field_solver->cancel();
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session stopped"));
}

void Controller::pause_session() {
    NL_TRACE(this);
    // Only the scanner is stopped; queues and workers are left alone, so frames already taken in
    // can still be finished. Starting again from here keeps the stack.
    if (_live_data.session.is_running()) {
        _input_scanner->stop();
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Input scanner stopped"));
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session paused"));
    _live_data.session.set_status(Session::paused);
}

void Controller::shutdown() {
    NL_TRACE(this);
    // The destructor calls this too, so a shutdown made earlier must turn the second call into
    // nothing.
    if (_shut_down) return;
    _shut_down = true;
    _metrics_timer.stop();
    if (!_live_data.session.is_stopped()) stop_session();
    if (_final_save_held) {
        // Asked for at a stop that the program's end followed at once: it is still made, from
        // the frames in flight once they are done, or from the stack as it is when they hang.
        if (!wait_for_frames_in_flight(FRAMES_IN_FLIGHT_WAIT_MS))
            logger().warning(
                QStringLiteral("The frames in flight did not finish in time: the final images hold the "
                               "frames stacked before them"));
        // The wait above runs the event loop, so the settled signal may already have made this
        // save; the held flag is then clear and the call does nothing. Otherwise the argument
        // forces the save even with frames unfinished.
        _save_final(true);
    }
    // The final files, and those written elsewhere after a failure, end before the saver does,
    // so that the outcome is known.
    if (_publisher->final_save_under_way()) wait_for_pending_saves();
    if (_live_data.web_server_is_running()) stop_www();
    // save_now() only begins the save, so wait() has to follow before the program may end.
    _keeper->save_now();
    _keeper->wait();
    // Last of all, because the saves above still need the chain's workers.
    _chain->stop();
}

// Tells whether all work ended within the time. A timeout of 0 gives false without a look, and a
// call can overrun its limit slightly, since the event processing inside a turn has time limits of
// its own.
bool Controller::wait_until_idle(int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    // Empty queues alone are not enough: a worker may have taken out the last item and still be
    // busy with it, and the publisher and keeper have work of their own that no queue shows.
    const auto idle = [this] {
        return _live_data.pre_process_queue.empty() && _live_data.stacker_queue.empty() &&
               _live_data.process_queue.empty() && _live_data.save_queue.empty() &&
               std::none_of(DynamicData::WORKERS.begin(), DynamicData::WORKERS.end(),
                            [this](DynamicData::Worker worker) { return _live_data.is_busy(worker); }) &&
               !_publisher->extracting() && !_keeper->saving();
    };
    while (clock.elapsed() < timeout_ms) {
        // Busy flags and follow-up work arrive as queued signals in this thread, so a loop that
        // only slept would keep seeing the old state.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (idle()) {
            // Signals still on their way may start more work: look once more after they land.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            if (idle()) return true;
        }
        QThread::msleep(5);
    }
    return false;
}

void Controller::set_show_last_frame(bool show) {
    NL_TRACE(this, show);
    _router->set_show_last_frame(show);
    _notify_model_observers(true);
}

// The report comes by value because a missing arrival time is filled in: a frame first seen 2.5 s
// ago gets the current time less 2500 ms. The completed report is then moved into the log.
void Controller::on_frame_reported(FrameReport report) {
    NL_TRACE(this, report.frame);
    // The scanner saw it earlier than its verdict, the more so when frames queue up.
    if (!report.arrived.isValid())
        if (const std::optional<double> waited = _router->seconds_since_reported(report.path))
            report.arrived = QDateTime::currentDateTimeUtc().addMSecs(-std::llround(*waited * 1000));
    const FrameQuality& quality = report.quality;
    logger().debug(QStringLiteral("%1: %2, stars %3, FWHM %4, eccentricity %5, sky %6")
                       .arg(report.frame, verdict_code(report.verdict))
                       .arg(quality.star_count)
                       .arg(quality.fwhm ? text_of(*quality.fwhm) : QStringLiteral("-"),
                            quality.eccentricity ? text_of(*quality.eccentricity) : QStringLiteral("-"),
                            quality.sky_level() ? text_of(*quality.sky_level()) : QStringLiteral("-")));
    // Read before the next line moves the report away; the quality reference points into the same
    // object and must not be used after that either.
    const bool stacked = is_stacked(report.verdict);
    _live_data.add_frame_report(std::move(report));
    // A stacked frame's counts reach data.json with its result; a frame kept out brings none.
    if (!stacked) {
        write_stack_info_json();
        _web->notify_browsers_about_status();
    }
    _notify_model_observers();
}

bool Controller::can_drop_last_frame() const { return _chain->stacker->can_drop_last_frame(); }

bool Controller::drop_last_frame() {
    NL_TRACE(this);
    // Nothing else may change when the stacker has no frame to take out, so the log, the exposure
    // and the picture stay as they are.
    if (!_chain->stacker->drop_last_frame()) return false;
    const QString dropped = _live_data.mark_last_stacked_frame_dropped().value_or(QString());
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Image {} is taken out of the stack"), {dropped});
    const ImagePtr stack = _chain->stacker->last_stack();
    // The total is set anew from the remaining stack rather than reduced by one frame. With no
    // stack left it is 0.
    _live_data.set_total_exposure_time(stack ? stack->stack_record.value_or(StackRecord{}).total_exposure : 0);
    // The router is told even when the stack is null, so that the picture with the dropped frame
    // does not remain in use.
    _router->replace_stack(stack);
    write_stack_info_json();
    _notify_model_observers();
    return true;
}

void Controller::on_stack_size_changed(int size) {
    NL_TRACE(this, size);
    _live_data.set_stack_size(size);
    _keeper->note_stack_size(size);
    _notify_model_observers();
}

// The image's own exposure time is only checked for a warning; the session's total comes from the
// stack record it carries.
void Controller::on_new_stack_result(ImagePtr image) {
    NL_TRACE(this, image);
    image->origin = QString::fromLatin1(QT_TRANSLATE_NOOP("", "Stacking result"));
    _add_exposure(*image);
    // The stack's own record counts: a reference that was replaced, or a frame taken out,
    // is not in it.
    if (image->stack_record) _live_data.set_total_exposure_time(image->stack_record->total_exposure);
    _solve_field_when_due(image);
    _router->on_new_stack_result(image);
}

// Adds nothing to a total: it warns about an exposure time that is given but cannot be used. The
// flag limits this to one warning until the next start from stopped clears it, and an undefined
// time passes in silence.
void Controller::_add_exposure(const Image& frame_result) {
    const double exposure = frame_result.exposure_time;
    if (exposure == Image::UNDEF_EXP_TIME || frame_result.usable_exposure_time()) return;
    if (_unusable_exposure_reported) return;
    _unusable_exposure_reported = true;
    MESSAGE_HUB.dispatch_warning(LOGGER_NAME,
                                 QT_TRANSLATE_NOOP("", "Exposure time {} s of {} is not usable: it counts as unknown"),
                                 {QString::number(exposure), frame_result.ticket.value_or(frame_result.origin_text())});
}

// A result takes one of three ways: into its own destination file, into an optional file because a
// newer stack is already waiting, or onto the display with the status and saves that go with it.
// Only the last one changes the shown result and the timing.
void Controller::on_new_post_processor_result(ImagePtr image) {
    NL_TRACE(this, image);
    if (image->destination) {
        // Enhanced for a file of its own, not to be shown: a finished target's last picture.
        _publisher->save_destined(image);
        return;
    }
    if (!_live_data.process_queue.empty()) {
        // A newer stack waits for its enhancement: this one is only saved in its own file.
        if (get_save_every_image())
            save_image(image, config::get_image_save_format(), output_folder(), STACKED_IMAGE_FILE_NAME_BASE, true);
        return;
    }
    // Without a ticket, or when the router has no time for it, the last timing keeps its value and
    // no message is sent.
    if (const std::optional<double> seconds =
            image->ticket ? _router->seconds_since_reported(*image->ticket) : std::nullopt) {
        // Rounds to milliseconds: 1.23456 s becomes 1234.56, then 1235, then 1.235.
        const double elapsed = std::round(*seconds * 1000.0) / 1000.0;
        logger().debug(QStringLiteral("Total frame processing time: %1").arg(text_of(elapsed)));
        _live_data.set_last_timing(elapsed);
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "* Full processing time for '{}' : {} s"),
                                  {*image->ticket, seconds_text(elapsed)});
    }
    image->origin = QString::fromLatin1(QT_TRANSLATE_NOOP("", "Process result"));
    // Stored before observers are told and before the save below, which takes the picture from the
    // live data and not from this argument.
    _live_data.set_post_processor_result(image);
    _notify_model_observers(true);
    _publisher->picture_made();
    write_stack_info_json();
    save_post_process_result();
}

void Controller::collect_metrics() {
    // Runs every two seconds from the metrics timer; a 0 here means that the figure could not be
    // read.
    logger().debug(QStringLiteral("Available memory (byte): %1").arg(available_memory()));
}

QString Controller::save_image(const ImagePtr& image, const QString& file_extension, const QString& dest_folder_path,
                               QString filename_base, bool add_timestamp) {
    return _publisher->save_image(image, file_extension, dest_folder_path, std::move(filename_base), add_timestamp);
}

void Controller::save_post_process_result(bool final) {
    if (!final) {
        _publisher->save_result(_live_data.post_processor_result(), false, get_save_every_image());
        return;
    }
    // Asking again while a save is held does not hold it a second time, so one release is enough.
    if (!_final_save_held) {
        _final_save_held = true;
        _publisher->hold_final_save();
    }
    // Saves at once if no frame is in flight; otherwise the settled signal or shutdown() comes
    // back to it.
    _save_final();
}

void Controller::_save_final(bool even_unsettled) {
    // Two conditions must be met: a save was asked for, and the router has settled or the caller
    // accepts an unsettled state.
    if (!_final_save_held || !(even_unsettled || _router->settled())) return;
    // Cleared before saving, so a later settled signal cannot write the final files again.
    _final_save_held = false;
    _publisher->release_final_save();
    _publisher->save_result(_live_data.post_processor_result(), true, false);
    // The linear stack is saved only if there is a processed picture to go with it.
    if (_live_data.post_processor_result()) save_linear_stack(true);
}

// Events are processed while waiting because the router hears of finished frames through signals
// to this thread. The state is read again at the end, so frames that finish in the last turn still
// count.
bool Controller::wait_for_frames_in_flight(int timeout_ms) {
    NL_TRACE(this);
    QElapsedTimer clock;
    clock.start();
    while (!_router->settled() && clock.elapsed() < timeout_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return _router->settled();
}

void Controller::save_linear_stack(bool final) {
    ImagePtr stack = _router->last_stacking_result();
    if (stack && _field) {
        // The stack is shared with the router, so the field is written into a clone and the
        // router's image stays unchanged. Without a field the image goes on as it is, and a null
        // stack is passed along as null.
        stack = stack->clone(true);
        stack->sky_wcs = _field;
    }
    _publisher->save_linear_stack(stack, final);
}
// The file and status_members() are both built from _session_state(), so the two describe the
// session from the same source.
void Controller::write_stack_info_json() { _publisher->write_stack_info_json(_session_state()); }

JsonMembers Controller::status_members() const { return _publisher->status_members(_session_state()); }

JsonMembers Controller::_session_state() const { return session_status_members(_live_data, _chain->stages); }

void Controller::remote_state_changed() {
    // Written before the browsers are told, so that the notice does not run ahead of the status it
    // announces.
    write_stack_info_json();
    _notify_model_observers();
    _web->notify_browsers_about_status();
}

QString Controller::pairing_token() const { return _web->pairing_token(); }

void Controller::renew_pairing_token() { _web->renew_pairing_token(); }
// shutdown() calls this only while a final save is under way; other pending files do not make it
// wait here.
void Controller::wait_for_pending_saves() { _publisher->wait_for_pending_saves(); }
std::optional<bool> Controller::final_save_outcome() const { return _publisher->final_save_outcome(); }

Controller::WebServerStart Controller::start_www() { return _web->start(); }
void Controller::stop_www() { _web->stop(); }
void Controller::stop_www_in_background() { _web->stop_in_background(); }
// Called at a start from stopped and through the chain's notify_browsers hook, which the
// constructor sets.
void Controller::notify_browsers_about_new_image() { _web->notify_browsers_about_new_image(); }

}  // namespace nightloom
