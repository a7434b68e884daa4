#pragma once
// The live figures of a run, with the work queues. The program has one such record, alive
// for the whole run; its entry points hand it to the controller, which keeps it current, and
// lend it to the window and dialogs. The display stages publish into the record they are
// built with. Tests make records of their own.
//
// Each figure tells its own change, so that whoever shows it redraws only what changed: a
// frame moves a dozen figures (workers busy and idle, queues filling and emptying, the stack,
// the frame log), and redrawing the whole window for each would cost more than the frame.
// The session and the queues tell their changes themselves.

#include "core/signaling_queue.h"
#include "frame_quality.h"
#include "histogram_container.h"
#include "image.h"
#include "session.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace nightloom {

class DynamicData : public QObject {
    Q_OBJECT
public:
    enum class Worker { pre_processor, stacker, post_processor, saver };
    static constexpr std::array<Worker, 4> WORKERS{Worker::pre_processor, Worker::stacker, Worker::post_processor,
                                                   Worker::saver};

    DynamicData();

    Session session;
    SignalingQueue pre_process_queue;
    SignalingQueue stacker_queue;
    SignalingQueue process_queue;
    SignalingQueue save_queue;
    // Read once, as the window opens.
    bool is_first_run = true;

    // Written on the GUI thread only, each telling its change.
    int stack_size() const { return _stack_size; }
    void set_stack_size(int size);
    double total_exposure_time() const { return _total_exposure_time; }
    void set_total_exposure_time(double seconds);
    double last_timing() const { return _last_timing; }
    void set_last_timing(double seconds);
    bool is_busy(Worker worker) const { return _busy[static_cast<std::size_t>(worker)]; }
    void set_busy(Worker worker, bool busy);
    // Also read by the saver's thread.
    bool web_server_is_running() const { return _web_server_is_running; }
    void set_web_server_running(bool running);
    const QString& web_server_ip() const { return _web_server_ip; }
    void set_web_server_ip(const QString& ip);
    bool has_new_warnings() const { return _has_new_warnings; }
    void set_has_new_warnings(bool warnings);
    // The newest enhanced stack the window and viewer show; null before the first.
    const ImagePtr& post_processor_result() const { return _post_processor_result; }
    void set_post_processor_result(ImagePtr result);
    // Every frame of the session with its figures and verdict.
    const FrameLog& frame_log() const { return _frame_log; }
    void add_frame_report(FrameReport report);
    // The newest stacked frame becomes "dropped"; gives its name, nothing when there is none.
    std::optional<QString> mark_last_stacked_frame_dropped();
    void clear_frame_log();
    // The stack of the session was taken up from another night (see FrameLog::EarlierNights).
    void set_earlier_nights(const FrameLog::EarlierNights& earlier);

    // Written by the post-process worker, read by the GUI thread: swapped whole under a lock.
    // The window redraws them when the result they belong to is set.
    std::shared_ptr<const HistogramContainer> histogram_container() const;
    void set_histogram_container(std::shared_ptr<const HistogramContainer> container);
    std::shared_ptr<const QImage> post_processor_result_qimage() const;
    void set_post_processor_result_qimage(std::shared_ptr<const QImage> image);
    // The newest frame as read and calibrated, autostretched, while the window shows it
    // instead of the stack (for focusing and framing); null otherwise. Set from the last-frame
    // worker's thread, and told from there.
    std::shared_ptr<const QImage> last_frame_qimage() const;
    void set_last_frame_qimage(std::shared_ptr<const QImage> image);

signals:
    void stack_size_changed(int size);
    void total_exposure_time_changed(double seconds);
    void last_timing_changed(double seconds);
    void busy_changed(nightloom::DynamicData::Worker worker, bool busy);
    void web_server_changed();
    void has_new_warnings_changed(bool warnings);
    void post_processor_result_changed();
    void frame_log_changed();
    void last_frame_qimage_changed();

private:
    int _stack_size = 0;
    double _total_exposure_time = 0;
    double _last_timing = 0;
    std::array<bool, WORKERS.size()> _busy{};
    std::atomic<bool> _web_server_is_running{false};
    QString _web_server_ip;
    bool _has_new_warnings = false;
    ImagePtr _post_processor_result;
    FrameLog _frame_log;

    mutable std::mutex _display_mutex;
    std::shared_ptr<const HistogramContainer> _histogram_container;
    std::shared_ptr<const QImage> _post_processor_result_qimage;
    std::shared_ptr<const QImage> _last_frame_qimage;
};

}  // namespace nightloom
