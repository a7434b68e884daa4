#include "frame_router.h"
#include "logic_logger.h"

#include "core/messaging.h"
#include "core/trace.h"
#include "model/live_data.h"
#include "processing/intake/file_reader_unfinished.h"
#include "processing/intake/frame_fingerprints.h"
#include "processing_chain.h"
#include "stack/stacker.h"

#include <QFileInfo>

#include <algorithm>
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
    // A frame that left the intake or the stacker may no longer hold the newest stack back.
    connect(_chain.pre_processor.get(), &QueueConsumer::waiting_signal, this, [this] {
        enhance_newest_stack_when_due();
        _came_out(_in_intake);
    });
    connect(_chain.pre_processor.get(), &Pipeline::item_dropped_signal, this, &FrameRouter::_on_intake_dropped);
    connect(_chain.stacker.get(), &QueueConsumer::waiting_signal, this, [this] {
        enhance_newest_stack_when_due();
        _came_out(_in_stacker);
    });
    connect(_chain.post_processor.get(), &QueueConsumer::waiting_signal, this, [this] { _came_out(_in_enhancement); });
}

bool FrameRouter::settled() const {
    return _in_intake == 0 && _in_stacker == 0 && _in_enhancement == 0 && !_newest_stack_unenhanced;
}

void FrameRouter::_came_out(int& handed_on) {
    // A worker that found its queue emptied under it ends without an item that was counted out
    // already: never below none.
    handed_on = std::max(0, handed_on - 1);
    if (settled()) emit settled_signal();
}

void FrameRouter::_put_frame_path(const QString& path) {
    ++_in_intake;
    _live_data.pre_process_queue.put(path);
}

void FrameRouter::_put_for_enhancement(const ImagePtr& stack) {
    ++_in_enhancement;
    _live_data.process_queue.put(stack);
}

void FrameRouter::enhance_for_file(const ImagePtr& stack) { _put_for_enhancement(stack); }

int FrameRouter::_clear_enhancements() {
    // A stack enhanced for a file of its own (a finished target's last picture) is owed to that
    // file: a newer stack replaces only those enhanced to be shown.
    const int cleared = _live_data.process_queue.clear([](const QueueItem& waiting) {
        const ImagePtr image = image_in(waiting);
        return !image || !image->destination;
    });
    _in_enhancement -= cleared;
    return cleared;
}

void FrameRouter::_on_intake_dropped(const QString& frame, const DropNote& note) {
    FrameReport report;
    report.path = frame;
    report.frame = QFileInfo(frame).fileName();
    report.reason = note.reason;
    switch (note.kind) {
        case DropNote::Kind::failed: report.verdict = FrameVerdict::failed; break;
        case DropNote::Kind::duplicate: report.verdict = FrameVerdict::duplicate; break;
        case DropNote::Kind::returns_later:
        case DropNote::Kind::not_a_frame: return;
    }
    emit frame_verdict_signal(report);
}

void FrameRouter::_not_stacked(const QString& frame) {
    MESSAGE_HUB.dispatch_info(
        LOGGER_NAME, QT_TRANSLATE_NOOP("", "Image {} is not stacked: the session stopped before its turn"), {frame});
    FrameReport report;
    report.path = frame;
    report.frame = QFileInfo(frame).fileName();
    report.verdict = FrameVerdict::late;
    report.reason = QStringLiteral("the session stopped before it was stacked");
    emit frame_verdict_signal(report);
}

void FrameRouter::start_session() {
    _last_stacking_result.reset();
    _forget_shown_result();
    _since_stack_enhanced.invalidate();
    _image_timings.clear();
}

void FrameRouter::stop_session() {
    _image_timings.clear();
    // Named in the order they came, those set aside first: they arrived before the rest.
    QStringList not_stacked = _chain.unfinished_frames ? _chain.unfinished_frames->clear() : QStringList();
    if (_chain.frame_fingerprints) _chain.frame_fingerprints->clear();
    while (const std::optional<QueueItem> path = _live_data.pre_process_queue.try_get()) {
        not_stacked << item_text(*path);
        --_in_intake;
    }
    int frames_dropped = 0;
    while (const std::optional<QueueItem> frame = _live_data.stacker_queue.try_get()) {
        if (const ImagePtr image = image_in(*frame)) not_stacked << image->ticket.value_or(image->origin_text());
        ++frames_dropped;
    }
    _in_stacker -= frames_dropped;
    _chain.frame_slots.release(frames_dropped);
    for (const QString& frame : not_stacked) _not_stacked(frame);
    // Nothing waits any more: the stack as it stands is shown.
    if (_clear_enhancements() > 0) _newest_stack_unenhanced = true;
    enhance_newest_stack_when_due();
    if (settled()) emit settled_signal();
}

void FrameRouter::set_show_last_frame(bool show) {
    _show_last_frame = show;
    if (show) return;
    _chain.last_frame_queue.clear();
    _live_data.set_last_frame_qimage(nullptr);
}

void FrameRouter::replace_stack(ImagePtr stack) {
    _last_stacking_result = std::move(stack);
    _clear_enhancements();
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
    // Enhancing the shown stack again is no frame's processing: it must not end a frame's timing.
    request->ticket.reset();
    _put_for_enhancement(request);
}

std::optional<double> FrameRouter::seconds_since_reported(const QString& path) const {
    const auto timing = _image_timings.constFind(path);
    if (timing == _image_timings.constEnd()) return std::nullopt;
    return now_seconds() - timing.value();
}

void FrameRouter::on_new_image_path(const QString& path) {
    NL_TRACE(this, path);
    _image_timings.insert(path, now_seconds());
    _put_frame_path(path);
}

void FrameRouter::on_unfinished_frame_back(const QString& path) {
    NL_TRACE(this, path);
    // Handed back on the watcher's thread just before a stop cleared the watch: the frame
    // belongs to a session that has ended.
    if (_live_data.session.is_stopped()) return;
    _put_frame_path(path);
}

void FrameRouter::on_new_pre_processed_image(ImagePtr image) {
    NL_TRACE(this, image);
    if (_live_data.session.is_stopped()) {
        // Read while the session stopped: its pixels go, with the slot they held.
        _chain.frame_slots.release();
        _not_stacked(image->ticket.value_or(image->origin_text()));
        return;
    }
    if (_show_last_frame) {
        // Only the newest frame is worth enhancing for a look: one waiting is enough.
        _chain.last_frame_queue.clear();
        _chain.last_frame_queue.put(image->clone(true));
    }
    ++_in_stacker;
    _live_data.stacker_queue.put(image);
}

void FrameRouter::on_new_stack_result(ImagePtr image) {
    NL_TRACE(this, image);
    _last_stacking_result = image;
    if (_save_every_image) {
        // Each stack has a file of its own: none is dropped, and the stacker waits for room.
        _put_for_enhancement(image);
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
    _clear_enhancements();
    _put_for_enhancement(_last_stacking_result);
}

bool FrameRouter::_stacker_may_go_on() const {
    return !_save_every_image ||
           (_live_data.process_queue.empty() && _live_data.save_queue.qsize() <= MOST_WAITING_SAVES);
}

void FrameRouter::_forget_shown_result() {
    // The result last: those it tells redraw its picture and histograms.
    _live_data.set_post_processor_result_qimage(nullptr);
    _live_data.set_histogram_container(nullptr);
    _live_data.set_post_processor_result(nullptr);
    _newest_stack_unenhanced = false;
}

}  // namespace nightloom
