#include "pipeline.h"

#include "core/code_utilities.h"
#include "core/log.h"
#include "core/messaging.h"
#include "core/trace.h"

#include <cxxabi.h>

#include <array>
#include <cstdlib>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
// An idle worker looks at its queue this often at most; a stop is seen within this delay.
constexpr double POLLING_PERIOD_S = 0.02;

const int image_metatype = qRegisterMetaType<nightloom::ImagePtr>("nightloom::ImagePtr");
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
    return image ? image->origin : QStringLiteral("None");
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
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "{} stopped"), {_name});
}

void QueueConsumer::run() {
    set_current_thread_name(_name.toStdString());
    while (!_stop_asked) {
        // Waiting on the queue instead of sleeping hands a new item over at once, while a stop
        // request is still seen within one polling period; a stop asked during the wait wins
        // over an item that arrived meanwhile.
        if (!_queue.wait_not_empty(POLLING_PERIOD_S) || _stop_asked) continue;
        emit busy_signal();
        QueueItem item;
        try {
            item = _queue.get_nowait();
        } catch (const QueueEmpty&) {
            // The GUI thread purged the queue between the look and the take.
            emit waiting_signal();
            continue;
        }
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Start {} on {}"), {_name, item_origin(item)});
        Timer timer;
        _handle_item(item);
        timer.stop();
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "End {} on {} in {} ms"),
                                  {_name, item_origin(item), timer.elapsed_in_milli_as_str});
        emit waiting_signal();
    }
}

Pipeline::Pipeline(QString name, SignalingQueue& queue, std::vector<ProcessorPtr> final_processes)
    : QueueConsumer(std::move(name), queue), _final_processes(std::move(final_processes)) {}

void Pipeline::add_process(ProcessorPtr process) {
    NL_TRACE(this);
    _processes.push_back(std::move(process));
}

void Pipeline::_handle_item(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    QueueItem current = item;
    const std::array<const std::vector<ProcessorPtr>*, 2> chain{&_processes, &_final_processes};
    for (const auto* stages : chain) {
        for (const ProcessorPtr& stage : *stages) {
            try {
                current = stage->process_image(current);
            } catch (const std::exception& error) {
                // A bad frame must never take the worker down: whatever a stage throws drops the item.
                MESSAGE_HUB.dispatch_warning(
                    LOGGER_NAME, QT_TRANSLATE_NOOP("", "Error applying process '{}' to image {} : {} *** Image will be ignored"),
                    {stage->class_name(), item_text(current), QString::fromUtf8(error.what())});
                return;
            }
        }
    }
    if (ImagePtr result = image_in(current)) emit new_result_signal(result);
}

}  // namespace nightloom
