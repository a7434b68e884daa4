/*
 * Stores the run's live figures and emits the signals by which their viewers learn of changes.
 * Plain figures signal only when the value differs, while a new result or a rewritten frame log
 * signals each time. The display images and the histograms are shared pointers swapped under one
 * mutex, so that threads can pass them on without copying the contents. Histograms and the stack's
 * image are stored without a signal, so they have to be in place before
 * set_post_processor_result() announces the result they belong to.
 */
#include "live_data.h"

namespace nightloom {

namespace {
// Sets the figure and tells it, when it changes.
template <typename T, typename Signal>
void change(T& figure, const T& value, Signal&& tell) {
    if (figure == value) return;
    // Stored before it is told, so a slot that runs at once and asks the getter sees the new
    // value.
    figure = value;
    tell();
}
}  // namespace

DynamicData::DynamicData() = default;

void DynamicData::set_stack_size(int size) {
    change(_stack_size, size, [&] { emit stack_size_changed(size); });
}

void DynamicData::set_total_exposure_time(double seconds) {
    change(_total_exposure_time, seconds, [&] { emit total_exposure_time_changed(seconds); });
}

void DynamicData::set_last_timing(double seconds) {
    change(_last_timing, seconds, [&] { emit last_timing_changed(seconds); });
}

void DynamicData::set_busy(Worker worker, bool busy) {
    // The enumerator's value is the index, so Worker has to count from 0 without gaps and WORKERS,
    // which sizes the array, has to list each one.
    change(_busy[static_cast<std::size_t>(worker)], busy, [&] { emit busy_changed(worker, busy); });
}

void DynamicData::set_web_server_running(bool running) {
    // exchange() stores and gives the old value in one atomic step, so no other write can fall
    // between comparing and setting.
    if (_web_server_is_running.exchange(running) != running) emit web_server_changed();
}

void DynamicData::set_web_server_ip(const QString& ip) {
    // Shares its signal with the running flag, so a listener has to read both.
    change(_web_server_ip, ip, [&] { emit web_server_changed(); });
}

void DynamicData::set_has_new_warnings(bool warnings) {
    change(_has_new_warnings, warnings, [&] { emit has_new_warnings_changed(warnings); });
}

void DynamicData::set_post_processor_result(ImagePtr result) {
    // Not compared with the old one: setting the same pointer again still asks for a redraw.
    _post_processor_result = std::move(result);
    emit post_processor_result_changed();
}

void DynamicData::add_frame_report(FrameReport report) {
    _frame_log.add(std::move(report));
    emit frame_log_changed();
}

std::optional<QString> DynamicData::mark_last_stacked_frame_dropped() {
    std::optional<QString> dropped = _frame_log.mark_last_stacked_dropped();
    // With no stacked frame to mark, the log is unchanged and nothing is told.
    if (dropped) emit frame_log_changed();
    return dropped;
}

void DynamicData::set_earlier_nights(const FrameLog::EarlierNights& earlier) {
    _frame_log.set_earlier_nights(earlier);
    emit frame_log_changed();
}

void DynamicData::clear_frame_log() {
    _frame_log.clear();
    emit frame_log_changed();
}

std::shared_ptr<const HistogramContainer> DynamicData::histogram_container() const {
    // The lock covers only the copying of the pointer. The reader's copy keeps its container alive
    // even if a newer one is swapped in meanwhile.
    std::lock_guard lock(_display_mutex);
    return _histogram_container;
}

void DynamicData::set_histogram_container(std::shared_ptr<const HistogramContainer> container) {
    std::lock_guard lock(_display_mutex);
    _histogram_container = std::move(container);
}

std::shared_ptr<const QImage> DynamicData::post_processor_result_qimage() const {
    std::lock_guard lock(_display_mutex);
    return _post_processor_result_qimage;
}

void DynamicData::set_post_processor_result_qimage(std::shared_ptr<const QImage> image) {
    std::lock_guard lock(_display_mutex);
    _post_processor_result_qimage = std::move(image);
}

std::shared_ptr<const QImage> DynamicData::last_frame_qimage() const {
    std::lock_guard lock(_display_mutex);
    return _last_frame_qimage;
}

void DynamicData::set_last_frame_qimage(std::shared_ptr<const QImage> image) {
    {
        // The inner block frees the mutex before the signal goes out. A directly connected slot
        // runs inside the emit, and if it called last_frame_qimage() with the mutex still held, it
        // would lock it a second time on the same thread, which std::mutex does not allow.
        std::lock_guard lock(_display_mutex);
        _last_frame_qimage = std::move(image);
    }
    emit last_frame_qimage_changed();
}

}  // namespace nightloom
