#include "controller.h"
#include "logic_logger.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/system_resources.h"
#include "core/text_forms.h"
#include "core/trace.h"
#include "folder_checks.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "network/server.h"
#include "output/image_saver.h"
#include "processing/enhancement/post_process.h"
#include "processing/intake/pre_process.h"
#include "scanner/input_scanner.h"
#include "stack/stacker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
const auto& logger = logic_logger;

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Up to three decimals, trailing zeros dropped, at least one decimal kept: 2.0, 2.5, 12.346.
QString seconds_text(double seconds) {
    QString text = QString::number(seconds, 'f', 3);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0"))) text.chop(1);
    return text;
}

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

const std::map<int, const RunningProfile*>& Controller::profiles() {
    static const VisualProfile visual;
    static const PhotoProfile photo;
    static const std::map<int, const RunningProfile*> table{{VISUAL_PROFILE, &visual}, {PHOTO_PROFILE, &photo}};
    return table;
}

Controller::Controller(DynamicData& live_data) : _live_data(live_data), _profile(profile_from_settings()) {
    NL_TRACE(this);
    _live_data.session.set_status(Session::stopped);
    _live_data.set_web_server_running(false);
    for (const DynamicData::Worker worker : DynamicData::WORKERS) _live_data.set_busy(worker, false);
    _live_data.set_last_timing(0);

    _input_scanner = InputScanner::create_scanner();

    // A frame still being written waits aside and comes back to the end of the queue.
    _unfinished_frames = UnfinishedFrames::for_profile(
        _profile, [&queue = _live_data.pre_process_queue](const QString& path) { queue.put(path); });
    _frame_fingerprints = std::make_shared<FrameFingerprints>();
    _pre_processor = std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "pre-process")),
                                                _live_data.pre_process_queue, _make_pre_process_stages());
    _pre_processor->take_slot_per_item(_frame_slots);
    _pre_processor->start(static_cast<QThread::Priority>(_profile.get_pre_process_priority()));

    _stacker = std::make_unique<Stacker>(_live_data.stacker_queue, _profile, StackingSettings::current());
    _stacker->set_align_before_stack(true);
    _stacker->free_slot_per_item(_frame_slots);
    _stacker->set_gate([this] { return _stacker_may_go_on(); });
    _stacker->start(static_cast<QThread::Priority>(_profile.get_stacking_priority()));

    PostProcessStages post_process = make_post_process_stages(_live_data);
    _post_processor = std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "post-process")),
                                                 _live_data.process_queue, post_process.final_processes);
    _adjustable = post_process.adjustable;
    for (const ProcessorPtr& stage : _adjustable.in_order()) _post_processor->add_process(stage);
    _post_processor->start(static_cast<QThread::Priority>(_profile.get_post_process_priority()));

    LastFrameStages last_frame = make_last_frame_stages(_live_data);
    _last_frame_processor = std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "last frame")),
                                                       _last_frame_queue, last_frame.final_processes);
    _last_frame_processor->add_process(last_frame.autostretch);
    _last_frame_processor->start(QThread::LowPriority);

    _saver = std::make_unique<ImageSaver>(_live_data.save_queue, [this] { notify_browsers_about_new_image(); });
    _saver->start(QThread::LowPriority);

    _web_server = std::make_unique<Server>(config::get_web_folder_path());

    _wire();
    connect(&_live_data.session, &Session::status_changed_signal, this, [this] { _notify_model_observers(); });
    _metrics_timer.setInterval(2000);
    connect(&_metrics_timer, &QTimer::timeout, this, &Controller::collect_metrics);
    _metrics_timer.start();
}

Controller::~Controller() { shutdown(); }

void Controller::_wire() {
    connect(_input_scanner.get(), &InputScanner::new_image_path_signal, this, &Controller::on_new_image_path);
    connect(_pre_processor.get(), &Pipeline::new_result_signal, this, &Controller::on_new_pre_processed_image);
    connect(_stacker.get(), &Stacker::stack_size_changed_signal, this, &Controller::on_stack_size_changed);
    connect(_stacker.get(), &Stacker::new_result_signal, this, &Controller::on_new_stack_result);
    connect(_post_processor.get(), &Pipeline::new_result_signal, this, &Controller::on_new_post_processor_result);
    connect(_stacker.get(), &Stacker::frame_reported_signal, this, &Controller::on_frame_reported);
    connect(_last_frame_processor.get(), &Pipeline::new_result_signal, this, [this] {
        if (_show_last_frame) _notify_model_observers(true);
    });
    connect(&_live_data.pre_process_queue, &SignalingQueue::size_changed_signal, this,
            &Controller::on_pre_process_queue_size_changed);
    connect(&_live_data.stacker_queue, &SignalingQueue::size_changed_signal, this,
            &Controller::on_stacker_queue_size_changed);
    connect(&_live_data.process_queue, &SignalingQueue::size_changed_signal, this,
            &Controller::on_post_processor_queue_size_changed);
    connect(&_live_data.save_queue, &SignalingQueue::size_changed_signal, this,
            &Controller::on_saver_queue_size_changed);
    connect(_pre_processor.get(), &Pipeline::busy_signal, this, &Controller::on_pre_processor_busy);
    connect(_pre_processor.get(), &Pipeline::waiting_signal, this, &Controller::on_pre_processor_waiting);
    connect(_stacker.get(), &Stacker::busy_signal, this, &Controller::on_stacker_busy);
    connect(_stacker.get(), &Stacker::waiting_signal, this, &Controller::on_stacker_waiting);
    connect(_post_processor.get(), &Pipeline::busy_signal, this, &Controller::on_post_processor_busy);
    connect(_post_processor.get(), &Pipeline::waiting_signal, this, &Controller::on_post_processor_waiting);
    connect(_saver.get(), &ImageSaver::busy_signal, this, &Controller::on_saver_busy);
    connect(_saver.get(), &ImageSaver::waiting_signal, this, &Controller::on_saver_waiting);
    connect(_saver.get(), &ImageSaver::save_done_signal, this, &Controller::on_save_done);
}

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
    for (ModelObserver* observer : observers) observer->update_display(image_only);
}

void Controller::apply_processing() {
    NL_TRACE(this);
    if (_stacker->size() <= 0 || !_live_data.process_queue.empty() || !_last_stacking_result) return;
    ImagePtr request = _last_stacking_result->clone(true);
    // Enhancing the shown stack again is no frame's processing: it must not end a frame's timing.
    request->ticket.reset();
    _live_data.process_queue.put(request);
}

bool Controller::get_align_before_stack() const { return _stacker->align_before_stack(); }
void Controller::set_align_before_stack(bool align) { _stacker->set_align_before_stack(align); }
StackingMode Controller::get_stacking_mode() const { return _stacker->stacking_mode(); }
void Controller::set_stacking_mode(StackingMode mode) { _stacker->set_stacking_mode(mode); }
void Controller::set_sigma_clipping(bool clipping) { _stacker->set_sigma_clipping(clipping); }

void Controller::apply_settings() {
    _pre_processor->replace_final_processes(_make_pre_process_stages());
    _stacker->set_settings(StackingSettings::current());
}

std::vector<ProcessorPtr> Controller::_make_pre_process_stages() const {
    return make_pre_process_stages(_profile, IntakeSettings::current(), _unfinished_frames, _frame_fingerprints);
}

void Controller::start_session() {
    NL_TRACE(this);
    try {
        if (_live_data.session.is_stopped()) {
            MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Starting new session..."));
            _live_data.set_has_new_warnings(false);
            _stacker->reset();
            _last_stacking_result.reset();
            _live_data.clear_frame_log();
            _live_data.set_last_frame_qimage(nullptr);
            // Nothing of the previous session may be shown, saved as this one's final result
            // or served again.
            _forget_shown_result();
            _since_stack_enhanced.invalidate();
            _image_timings.clear();
            _live_data.set_last_timing(0);
            _live_data.set_total_exposure_time(0);
            _unusable_exposure_reported = false;
            apply_settings();
            check_session_folders(config::get_scan_folder_path(), config::get_work_folder_path(),
                                  config::get_web_folder_path());
            _check_image_save_format();
            _remove_leftover_temporary_files();
            try {
                _setup_web_waiting_image();
            } catch (const std::system_error& error) {
                throw SessionError(QStringLiteral("Web folder could not be prepared"), QString::fromUtf8(error.what()));
            }
            write_stack_info_json();
            notify_browsers_about_new_image();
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
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session start error: {}"), {error.message});
        throw;
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session running in mode {} with alignment {}"),
                              {label_of(_stacker->stacking_mode()), text_of(_stacker->align_before_stack())});
    _live_data.session.set_status(Session::running);
}

void Controller::stop_session() {
    NL_TRACE(this);
    if (_live_data.session.is_stopped()) return;
    _image_timings.clear();
    _live_data.session.set_status(Session::stopped);
    _input_scanner->stop();
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Input scanner stopped"));
    _unfinished_frames->clear();
    _frame_fingerprints->clear();
    _live_data.pre_process_queue.clear();
    _frame_slots.release(_live_data.stacker_queue.clear());
    // Nothing waits any more: the stack as it stands is shown.
    if (_live_data.process_queue.clear() > 0) _newest_stack_unenhanced = true;
    _enhance_newest_stack_when_due();
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session stopped"));
}

void Controller::pause_session() {
    NL_TRACE(this);
    if (_live_data.session.is_running()) {
        _input_scanner->stop();
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Input scanner stopped"));
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Session paused"));
    _live_data.session.set_status(Session::paused);
}

void Controller::shutdown() {
    NL_TRACE(this);
    if (_shut_down) return;
    _shut_down = true;
    _metrics_timer.stop();
    if (!_live_data.session.is_stopped()) stop_session();
    if (_live_data.web_server_is_running()) stop_www();
    const std::array<QueueConsumer*, 5> workers{_pre_processor.get(), _stacker.get(), _post_processor.get(),
                                                _last_frame_processor.get(), _saver.get()};
    for (QueueConsumer* worker : workers) worker->stop();
    // Every worker ends after its current item; waiting for all of them means no thread can
    // outlive the object it runs in, and the saver's file in progress is completed.
    for (QueueConsumer* worker : workers) worker->wait();
}

bool Controller::wait_until_idle(int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    const auto idle = [this] {
        return _live_data.pre_process_queue.empty() && _live_data.stacker_queue.empty() &&
               _live_data.process_queue.empty() && _live_data.save_queue.empty() &&
               std::none_of(DynamicData::WORKERS.begin(), DynamicData::WORKERS.end(),
                            [this](DynamicData::Worker worker) { return _live_data.is_busy(worker); });
    };
    while (clock.elapsed() < timeout_ms) {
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

void Controller::on_new_image_path(const QString& path) {
    NL_TRACE(this, path);
    _image_timings.insert(path, now_seconds());
    _live_data.pre_process_queue.put(path);
}

void Controller::on_new_pre_processed_image(ImagePtr image) {
    NL_TRACE(this, image);
    if (_show_last_frame) {
        // Only the newest frame is worth enhancing for a look: one waiting is enough.
        _last_frame_queue.clear();
        _last_frame_queue.put(image->clone(true));
    }
    _live_data.stacker_queue.put(image);
}

void Controller::set_show_last_frame(bool show) {
    NL_TRACE(this, show);
    _show_last_frame = show;
    if (!show) {
        _last_frame_queue.clear();
        _live_data.set_last_frame_qimage(nullptr);
    }
    _notify_model_observers(true);
}

void Controller::on_frame_reported(const FrameReport& report) {
    NL_TRACE(this, report.frame);
    const FrameQuality& quality = report.quality;
    logger().debug(QStringLiteral("%1: %2, stars %3, FWHM %4, eccentricity %5, sky %6")
                       .arg(report.frame, verdict_code(report.verdict))
                       .arg(quality.star_count)
                       .arg(quality.fwhm ? text_of(*quality.fwhm) : QStringLiteral("-"),
                            quality.eccentricity ? text_of(*quality.eccentricity) : QStringLiteral("-"),
                            quality.sky_level() ? text_of(*quality.sky_level()) : QStringLiteral("-")));
    _live_data.add_frame_report(report);
    // A stacked frame's counts reach data.json with its result; a frame kept out brings none.
    if (!is_stacked(report.verdict)) write_stack_info_json();
    _notify_model_observers();
}

void Controller::_forget_shown_result() {
    // The result last: those it tells redraw its picture and histograms.
    _live_data.set_post_processor_result_qimage(nullptr);
    _live_data.set_histogram_container(nullptr);
    _live_data.set_post_processor_result(nullptr);
    _newest_stack_unenhanced = false;
}

bool Controller::can_drop_last_frame() const { return _stacker->can_drop_last_frame(); }

bool Controller::drop_last_frame() {
    NL_TRACE(this);
    if (!_stacker->drop_last_frame()) return false;
    const QString dropped = _live_data.mark_last_stacked_frame_dropped().value_or(QString());
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Image {} is taken out of the stack"), {dropped});
    _last_stacking_result = _stacker->last_stack();
    _live_data.process_queue.clear();
    if (_last_stacking_result) {
        _live_data.set_total_exposure_time(_last_stacking_result->stack_record.value_or(StackRecord{}).total_exposure);
        _newest_stack_unenhanced = true;
        _since_stack_enhanced.invalidate();
        _enhance_newest_stack_when_due();
    } else {
        // The reference itself was taken out: nothing is left to show, and the next frame
        // starts the stack.
        _live_data.set_total_exposure_time(0);
        _forget_shown_result();
    }
    write_stack_info_json();
    _notify_model_observers();
    return true;
}

void Controller::on_stack_size_changed(int size) {
    NL_TRACE(this, size);
    _live_data.set_stack_size(size);
    _notify_model_observers();
}

void Controller::on_new_stack_result(ImagePtr image) {
    NL_TRACE(this, image);
    image->origin = QString::fromLatin1(QT_TRANSLATE_NOOP("", "Stacking result"));
    _last_stacking_result = image;
    _add_exposure(*image);
    // The stack's own record counts: a reference that was replaced, or a frame taken out,
    // is not in it.
    if (image->stack_record) _live_data.set_total_exposure_time(image->stack_record->total_exposure);
    if (_save_every_image) {
        // Each stack has a file of its own: none is dropped, and the stacker waits for room.
        _live_data.process_queue.put(image);
        return;
    }
    _newest_stack_unenhanced = true;
    _enhance_newest_stack_when_due();
}

void Controller::_enhance_newest_stack_when_due() {
    if (!_newest_stack_unenhanced || !_last_stacking_result) return;
    const bool frames_wait = !_live_data.pre_process_queue.empty() || !_live_data.stacker_queue.empty();
    if (frames_wait && _since_stack_enhanced.isValid() && _since_stack_enhanced.elapsed() < CATCH_UP_REFRESH_MS) return;
    _newest_stack_unenhanced = false;
    _since_stack_enhanced.start();
    _live_data.process_queue.clear();
    _live_data.process_queue.put(_last_stacking_result);
}

bool Controller::_stacker_may_go_on() const {
    return !_save_every_image ||
           (_live_data.process_queue.empty() && _live_data.save_queue.qsize() <= MOST_WAITING_SAVES);
}

void Controller::_add_exposure(const Image& frame_result) {
    const double exposure = frame_result.exposure_time;
    if (exposure == Image::UNDEF_EXP_TIME || frame_result.usable_exposure_time()) return;
    if (_unusable_exposure_reported) return;
    _unusable_exposure_reported = true;
    MESSAGE_HUB.dispatch_warning(LOGGER_NAME,
                                 QT_TRANSLATE_NOOP("", "Exposure time {} s of {} is not usable: it counts as unknown"),
                                 {QString::number(exposure), frame_result.ticket.value_or(frame_result.origin)});
}

void Controller::on_new_post_processor_result(ImagePtr image) {
    NL_TRACE(this, image);
    if (!_live_data.process_queue.empty()) {
        // A newer stack waits for its enhancement: this one is only saved in its own file.
        if (_save_every_image)
            save_image(image, config::get_image_save_format(), config::get_work_folder_path(),
                       STACKED_IMAGE_FILE_NAME_BASE, true);
        return;
    }
    const auto timing = image->ticket ? _image_timings.constFind(*image->ticket) : _image_timings.constEnd();
    if (timing != _image_timings.constEnd()) {
        const double elapsed = std::round((now_seconds() - timing.value()) * 1000.0) / 1000.0;
        logger().debug(QStringLiteral("Total frame processing time: %1").arg(text_of(elapsed)));
        _live_data.set_last_timing(elapsed);
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "* Full processing time for '{}' : {} s"),
                                  {*image->ticket, seconds_text(elapsed)});
    }
    image->origin = QString::fromLatin1(QT_TRANSLATE_NOOP("", "Process result"));
    _live_data.set_post_processor_result(image);
    _notify_model_observers(true);
    write_stack_info_json();
    save_post_process_result();
}

void Controller::on_pre_process_queue_size_changed(int size) {
    logger().debug(QStringLiteral("New pre-processor queue size: %1").arg(size));
    _notify_model_observers();
}

void Controller::on_stacker_queue_size_changed(int size) {
    logger().debug(QStringLiteral("New stacker queue size : %1").arg(size));
    _notify_model_observers();
}

void Controller::on_post_processor_queue_size_changed(int size) {
    logger().debug(QStringLiteral("New post-processor queue size: %1").arg(size));
    _notify_model_observers();
}

void Controller::on_saver_queue_size_changed(int size) {
    logger().debug(QStringLiteral("New saver queue size : %1").arg(size));
    _notify_model_observers();
}

void Controller::on_pre_processor_busy() {
    _live_data.set_busy(DynamicData::Worker::pre_processor, true);
    _notify_model_observers();
}

void Controller::on_pre_processor_waiting() {
    _live_data.set_busy(DynamicData::Worker::pre_processor, false);
    // A frame that did not make it to the stacker no longer holds the newest stack back.
    _enhance_newest_stack_when_due();
    _notify_model_observers();
}

void Controller::on_stacker_busy() {
    _live_data.set_busy(DynamicData::Worker::stacker, true);
    _notify_model_observers();
}

void Controller::on_stacker_waiting() {
    _live_data.set_busy(DynamicData::Worker::stacker, false);
    _enhance_newest_stack_when_due();
    _notify_model_observers();
}

void Controller::on_post_processor_busy() {
    _live_data.set_busy(DynamicData::Worker::post_processor, true);
    _notify_model_observers();
}

void Controller::on_post_processor_waiting() {
    _live_data.set_busy(DynamicData::Worker::post_processor, false);
    _notify_model_observers();
}

void Controller::on_saver_busy() {
    _live_data.set_busy(DynamicData::Worker::saver, true);
    _notify_model_observers();
}

void Controller::on_saver_waiting() {
    _live_data.set_busy(DynamicData::Worker::saver, false);
    _notify_model_observers();
}

void Controller::collect_metrics() {
    logger().debug(QStringLiteral("Available memory (byte): %1").arg(available_memory()));
}

}  // namespace nightloom
