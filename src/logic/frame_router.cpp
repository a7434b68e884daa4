#include "frame_router.h"
#include "logic_logger.h"

#include "core/trace.h"
#include "model/live_data.h"
#include "processing/intake/file_reader_unfinished.h"
#include "processing/intake/frame_fingerprints.h"
#include "processing_chain.h"
#include "stack/stacker.h"

#include <chrono>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;

double now_seconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

FrameRouter::FrameRouter(DynamicData& live_data, ProcessingChain& chain) : _live_data(live_data), _chain(chain) {
    if (_chain.stacker) _chain.stacker->set_gate([this] { return _stacker_may_go_on(); });
}

void FrameRouter::start_session() {
    _last_stacking_result.reset();
    _forget_shown_result();
    _since_stack_enhanced.invalidate();
    _image_timings.clear();
}

void FrameRouter::stop_session() {
    _image_timings.clear();
    if (_chain.unfinished_frames) _chain.unfinished_frames->clear();
    if (_chain.frame_fingerprints) _chain.frame_fingerprints->clear();
    _live_data.pre_process_queue.clear();
    _chain.frame_slots.release(_live_data.stacker_queue.clear());
    // Nothing waits any more: the stack as it stands is shown.
    if (_live_data.process_queue.clear() > 0) _newest_stack_unenhanced = true;
    enhance_newest_stack_when_due();
}

void FrameRouter::set_show_last_frame(bool show) {
    _show_last_frame = show;
    if (show) return;
    _chain.last_frame_queue.clear();
    _live_data.set_last_frame_qimage(nullptr);
}

void FrameRouter::replace_stack(ImagePtr stack) {
    _last_stacking_result = std::move(stack);
    _live_data.process_queue.clear();
    if (!_last_stacking_result) {
        // The reference itself was taken out: the next frame starts the stack.
        _forget_shown_result();
        return;
    }
    _newest_stack_unenhanced = true;
    _since_stack_enhanced.invalidate();
    enhance_newest_stack_when_due();
}

void FrameRouter::enhance_again() {
    if (!_chain.stacker || _chain.stacker->size() <= 0 || !_live_data.process_queue.empty() || !_last_stacking_result)
        return;
    ImagePtr request = _last_stacking_result->clone(true);
    request->ticket = QStringLiteral("NTQ");
    _live_data.process_queue.put(request);
}

std::optional<double> FrameRouter::seconds_since_reported(const QString& path) const {
    const auto timing = _image_timings.constFind(path);
    if (timing == _image_timings.constEnd()) return std::nullopt;
    return now_seconds() - timing.value();
}

void FrameRouter::on_new_image_path(const QString& path) {
    NL_TRACE(this, path);
    _image_timings.insert(path, now_seconds());
    _live_data.pre_process_queue.put(path);
}

void FrameRouter::on_unfinished_frame_back(const QString& path) {
    NL_TRACE(this, path);
    // Handed back on the watcher's thread just before a stop cleared the watch: the frame
    // belongs to a session that has ended.
    if (_live_data.session.is_stopped()) return;
    _live_data.pre_process_queue.put(path);
}

void FrameRouter::on_new_pre_processed_image(ImagePtr image) {
    NL_TRACE(this, image);
    if (_show_last_frame) {
        // Only the newest frame is worth enhancing for a look: one waiting is enough.
        _chain.last_frame_queue.clear();
        _chain.last_frame_queue.put(image->clone(true));
    }
    _live_data.stacker_queue.put(image);
}

void FrameRouter::on_new_stack_result(ImagePtr image) {
    NL_TRACE(this, image);
    _last_stacking_result = image;
    if (_save_every_image) {
        // Each stack has a file of its own: none is dropped, and the stacker waits for room.
        _live_data.process_queue.put(image);
        return;
    }
    _newest_stack_unenhanced = true;
    enhance_newest_stack_when_due();
}

void FrameRouter::enhance_newest_stack_when_due() {
    if (!_newest_stack_unenhanced || !_last_stacking_result) return;
    const bool frames_wait = !_live_data.pre_process_queue.empty() || !_live_data.stacker_queue.empty();
    if (frames_wait && _since_stack_enhanced.isValid() && _since_stack_enhanced.elapsed() < CATCH_UP_REFRESH_MS) return;
    _newest_stack_unenhanced = false;
    _since_stack_enhanced.start();
    _live_data.process_queue.clear();
    _live_data.process_queue.put(_last_stacking_result);
}

bool FrameRouter::_stacker_may_go_on() const {
    return !_save_every_image ||
           (_live_data.process_queue.empty() && _live_data.save_queue.qsize() <= MOST_WAITING_SAVES);
}

void FrameRouter::_forget_shown_result() {
    _live_data.post_processor_result = nullptr;
    _live_data.set_post_processor_result_qimage(nullptr);
    _live_data.set_histogram_container(nullptr);
    _newest_stack_unenhanced = false;
}

}  // namespace nightloom
