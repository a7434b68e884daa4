#pragma once
// The live figures of a run, with the work queues. The program has one such record, alive
// for the whole run; its entry points hand it to the controller, which keeps it current, tells
// its observers after each change and lends it to the window and dialogs. The display stages
// publish into the record they are built with. Tests make records of their own.

#include "core/signaling_queue.h"
#include "frame_quality.h"
#include "histogram_container.h"
#include "image.h"
#include "session.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace nightloom {

class DynamicData {
public:
    DynamicData();

    Session session;
    std::atomic<bool> web_server_is_running{false};  // also read by the saver's thread
    QString web_server_ip;
    int stack_size = 0;
    ImagePtr post_processor_result;
    SignalingQueue pre_process_queue;
    SignalingQueue stacker_queue;
    SignalingQueue process_queue;
    SignalingQueue save_queue;
    bool pre_processor_busy = false;
    bool stacker_busy = false;
    bool post_processor_busy = false;
    bool saver_busy = false;
    bool has_new_warnings = false;
    bool is_first_run = true;
    double last_timing = 0;
    double total_exposure_time = 0;
    // Every frame of the session with its figures and verdict (GUI thread only).
    FrameLog frame_log;

    // Written by the post-process worker, read by the GUI thread: swapped whole under a lock.
    std::shared_ptr<const HistogramContainer> histogram_container() const;
    void set_histogram_container(std::shared_ptr<const HistogramContainer> container);
    std::shared_ptr<const QImage> post_processor_result_qimage() const;
    void set_post_processor_result_qimage(std::shared_ptr<const QImage> image);
    // The newest frame as read and calibrated, autostretched, while the window shows it
    // instead of the stack (for focusing and framing); null otherwise.
    std::shared_ptr<const QImage> last_frame_qimage() const;
    void set_last_frame_qimage(std::shared_ptr<const QImage> image);

private:
    mutable std::mutex _display_mutex;
    std::shared_ptr<const HistogramContainer> _histogram_container;
    std::shared_ptr<const QImage> _post_processor_result_qimage;
    std::shared_ptr<const QImage> _last_frame_qimage;
};

}  // namespace nightloom
