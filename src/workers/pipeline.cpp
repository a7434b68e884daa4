#include "pipeline.h"

#include "core/log.h"
#include "core/messaging.h"
#include "core/timer.h"
#include "core/trace.h"
#include "frame_slots.h"

#include <QCoreApplication>

#include <cxxabi.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
// An idle worker looks at its queue this often at most; a stop is seen within this delay.
constexpr double POLLING_PERIOD_S = 0.02;

const int image_metatype = qRegisterMetaType<nightloom::ImagePtr>("nightloom::ImagePtr");
const int drop_note_metatype = qRegisterMetaType<nightloom::DropNote>("nightloom::DropNote");

// The frame an item stands for: its path, or the scan path its image came from.
QString frame_of(const QueueItem& item) {
    if (const auto* path = std::get_if<QString>(&item)) return *path;
    const ImagePtr image = image_in(item);
    return image ? image->ticket.value_or(QString()) : QString();
}
}  // namespace

ProcessingError::ProcessingError(const QString& message) : std::runtime_error(message.toStdString()) {}

ImagePtr image_in(const QueueItem& item) {
    const auto* image = std::get_if<ImagePtr>(&item);
    return image ? *image : nullptr;
}

QString item_text(const QueueItem& item) {
    if (const auto* path = std::get_if<QString>(&item)) return *path;
    const ImagePtr image = image_in(item);
    return image ? image->to_text() : QStringLiteral("None");
}

QString item_origin(const QueueItem& item) {
    if (const auto* path = std::get_if<QString>(&item)) return *path;
    const ImagePtr image = image_in(item);
    return image ? image->origin_text() : QStringLiteral("None");
}

MessageValue origin_value(const QString& origin) {
    // The disk readers name a frame's origin "FILE : " and its path.
    static const QString file_prefix = QStringLiteral("FILE : ");
    static const char* const file_origin = QT_TRANSLATE_NOOP("", "FILE : {}");
    if (origin.startsWith(file_prefix))
        return {origin,
                fill_placeholders(QCoreApplication::translate("", file_origin), {origin.mid(file_prefix.size())})};
    return own_name_value(origin);
}

ImageProcessor::ImageProcessor() { (void)image_metatype; }

QString ImageProcessor::class_name() const {
    int status = 0;
    const char* mangled = typeid(*this).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    QString name = QString::fromLatin1(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
    return name.section(QStringLiteral("::"), -1);
}

QueueConsumer::QueueConsumer(QString name, SignalingQueue& queue) : _name(std::move(name)), _queue(queue) {
    setObjectName(_name);
}

void QueueConsumer::stop() {
    NL_TRACE(this);
    _stop_asked = true;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "{} stopped"), {own_name_value(_name)});
}

void QueueConsumer::take_slot_per_item(FrameSlots& frame_slots) { _slots_taken = &frame_slots; }
void QueueConsumer::free_slot_per_item(FrameSlots& frame_slots) { _slots_freed = &frame_slots; }
void QueueConsumer::set_gate(std::function<bool()> open) { _gate = std::move(open); }

void QueueConsumer::_hand_on(ImagePtr result) {
    _handed_on = true;
    emit new_result_signal(std::move(result));
}

void QueueConsumer::_give_frame_slot_back() {
    if (!_slots_freed || _frame_slot_given_back) return;
    _frame_slot_given_back = true;
    _slots_freed->release();
}

bool QueueConsumer::_ready_for_item() {
    if (_gate && !_gate()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(POLLING_PERIOD_S));
        return false;
    }
    if (_slots_taken && !_slots_taken->try_acquire(POLLING_PERIOD_S)) return false;
    if (!_stop_asked) return true;
    if (_slots_taken) _slots_taken->release();
    return false;
}

void QueueConsumer::run() {
    set_current_thread_name(_name.toStdString());
    while (!_stop_asked) {
        // Waiting on the queue instead of sleeping hands a new item over at once, while a stop
        // request is still seen within one polling period; a stop asked during the wait wins
        // over an item that arrived meanwhile.
        if (!_queue.wait_not_empty(POLLING_PERIOD_S) || _stop_asked || !_ready_for_item()) continue;
        emit busy_signal();
        std::optional<QueueItem> taken = _queue.try_get();
        if (!taken) {
            // The GUI thread cleared the queue between the look and the take.
            if (_slots_taken) _slots_taken->release();
            emit waiting_signal();
            continue;
        }
        // Read now for the end message too: once handed on, a record that is also the item (the
        // stacker's frame becomes the stack) belongs to the receiver, which renames its origin.
        const QString origin = item_origin(*taken);
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Start {} on {}"),
                                  {own_name_value(_name), origin_value(origin)});
        Timer timer;
        _handed_on = false;
        _frame_slot_given_back = false;
        // Handed over, not kept here: a chain lets go of a stack as soon as it has made its own
        // pixels from it, so that the stacker can reuse the arrays.
        _handle_item(std::move(*taken));
        taken.reset();
        timer.stop();
        // Given back before waiting_signal, so that whoever hears it sees the frame gone.
        if (_slots_taken && !_handed_on) _slots_taken->release();
        _give_frame_slot_back();
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "End {} on {} in {} ms"),
                                  {own_name_value(_name), origin_value(origin), timer.elapsed_in_milli_as_str});
        emit waiting_signal();
    }
}

Pipeline::Pipeline(QString name, SignalingQueue& queue, std::vector<ProcessorPtr> final_processes)
    : QueueConsumer(std::move(name), queue), _final_processes(std::move(final_processes)) {}

void Pipeline::add_process(ProcessorPtr process) {
    NL_TRACE(this);
    _processes.push_back(std::move(process));
}

void Pipeline::replace_final_processes(std::vector<ProcessorPtr> final_processes) {
    NL_TRACE(this);
    std::lock_guard lock(_final_processes_mutex);
    _final_processes.swap(final_processes);
}

void Pipeline::_handle_item(QueueItem item) {
    NL_TRACE(this, item_text(item));
    std::vector<ProcessorPtr> final_processes;
    {
        std::lock_guard lock(_final_processes_mutex);
        final_processes = _final_processes;
    }
    const QString frame = frame_of(item);
    const std::array<const std::vector<ProcessorPtr>*, 2> chain{&_processes, &final_processes};
    for (const auto* stages : chain) {
        for (const ProcessorPtr& stage : *stages) {
            const bool had_value = std::holds_alternative<QString>(item) || image_in(item);
            try {
                item = stage->process_image(item);
            } catch (const std::exception& error) {
                // A bad frame must never take the worker down: whatever a stage throws drops the item.
                const QString reason = QString::fromUtf8(error.what());
                MESSAGE_HUB.dispatch_warning(
                    LOGGER_NAME,
                    QT_TRANSLATE_NOOP("", "Error applying process '{}' to image {} : {} *** Image will be ignored"),
                    {stage->class_name(), item_text(item), reason});
                emit item_dropped_signal(frame, DropNote{DropNote::Kind::failed, reason});
                return;
            }
            if (had_value && !image_in(item))
                emit item_dropped_signal(
                    frame, stage->take_drop_note().value_or(
                               DropNote{DropNote::Kind::failed, QStringLiteral("refused by ") + stage->class_name()}));
        }
    }
    if (ImagePtr result = image_in(item)) _hand_on(std::move(result));
}

}  // namespace nightloom
