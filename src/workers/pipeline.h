#pragma once
// Worker threads that drain one queue each, the chain of stages a pipeline runs on every
// item, and the base of every processing stage.

#include "core/messaging.h"
#include "core/signaling_queue.h"
#include "model/image.h"
#include "model/params.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace nightloom {

inline constexpr const char* PROCESSING_LOGGER = "nightloom.processing";

// Raised by a stage that cannot process the image in hand; the pipeline drops the item.
class ProcessingError : public std::runtime_error {
public:
    explicit ProcessingError(const QString& message);
    explicit ProcessingError(const std::string& message) : std::runtime_error(message) {}
};

// The image carried by a chain value; nothing for a path or a dropped frame.
ImagePtr image_in(const QueueItem& item);
// A path as it is, an image by its text form (for messages).
QString item_text(const QueueItem& item);
// A path as it is, an image by its origin.
QString item_origin(const QueueItem& item);
// An origin in a user message: the program's own record names and the "FILE : " of a frame read
// from disk are shown translated.
MessageValue origin_value(const QString& origin);

// Why a stage handed nothing on, for whoever keeps the verdict of each frame.
struct DropNote {
    enum class Kind {
        failed,         // not readable or not usable as a frame
        duplicate,      // the same pixels as a frame already taken
        returns_later,  // set aside, and handed back once it has changed
        not_a_frame,    // a folder, or a file gone before it was read: nothing to judge
    };
    Kind kind = Kind::failed;
    QString reason;  // English, for the frame's verdict
};

class ImageProcessor {
public:
    ImageProcessor();
    virtual ~ImageProcessor() = default;
    ImageProcessor(const ImageProcessor&) = delete;
    ImageProcessor& operator=(const ImageProcessor&) = delete;

    // The processed image (the same object changed, or a new one), or nothing when the frame
    // is dropped. Receives a path (first pre-process stage), an image, or nothing.
    // Throws ProcessingError.
    virtual ImagePtr process_image(const QueueItem& item) = 0;

    // "Debayer", "FileReader", ...: the stage's class name for messages.
    QString class_name() const;

    // Why the last item came out as nothing, once; called by the pipeline on its own thread.
    std::optional<DropNote> take_drop_note() { return std::exchange(_drop_note, std::nullopt); }

protected:
    // A stage that drops an item says why before it returns nothing.
    void _note_drop(DropNote::Kind kind, const QString& reason) { _drop_note = DropNote{kind, reason}; }

private:
    std::optional<DropNote> _drop_note;
};

using ProcessorPtr = std::shared_ptr<ImageProcessor>;

class FrameSlots;

class QueueConsumer : public QThread {
    Q_OBJECT
public:
    QueueConsumer(QString name, SignalingQueue& queue);

    // Asks the loop to end once the item in hand is done; does not wait.
    void stop();
    const QString& name() const { return _name; }

    // The three below are set only before the thread starts.
    // Takes one of frame_slots before each item; the slot goes on with the result handed on, or back
    // when there is none. Until one is free, the items wait in the queue.
    void take_slot_per_item(FrameSlots& frame_slots);
    // Gives one of frame_slots back after each item, or earlier through _give_frame_slot_back():
    // for the consumer where frames end their journey.
    void free_slot_per_item(FrameSlots& frame_slots);
    // Items are taken only while open() gives true; it is asked again every polling period.
    void set_gate(std::function<bool()> open);

signals:
    void new_result_signal(nightloom::ImagePtr image);
    void busy_signal();
    void waiting_signal();

protected:
    virtual void _handle_item(QueueItem item) = 0;
    void run() override;
    // Emits new_result_signal: subclasses hand their results on through it.
    void _hand_on(ImagePtr result);
    // Gives the item's frame slot back before the item ends, once its own pixels are gone (the
    // stacker's frame, once they are in the stack), so that the next frame may be read meanwhile.
    void _give_frame_slot_back();

    const QString _name;
    SignalingQueue& _queue;
    std::atomic<bool> _stop_asked{false};

private:
    // Whether an item may be taken now; takes its slot when it may.
    bool _ready_for_item();

    FrameSlots* _slots_taken = nullptr;
    FrameSlots* _slots_freed = nullptr;
    std::function<bool()> _gate;
    // Worker thread only: whether the item in hand was handed on, and its slot given back.
    bool _handed_on = false;
    bool _frame_slot_given_back = false;
};

class Pipeline : public QueueConsumer {
    Q_OBJECT
public:
    Pipeline(QString name, SignalingQueue& queue, std::vector<ProcessorPtr> final_processes);

    // Only before the thread starts.
    void add_process(ProcessorPtr process);
    // New final stages, for the items taken from now on (those of a new session); an item in
    // hand goes on through the stages it started with.
    void replace_final_processes(std::vector<ProcessorPtr> final_processes);

signals:
    // An item that came out as nothing: its path (or its image's scan path) and why.
    void item_dropped_signal(const QString& item, const nightloom::DropNote& note);

protected:
    void _handle_item(QueueItem item) override;

private:
    std::vector<ProcessorPtr> _processes;
    mutable std::mutex _final_processes_mutex;
    std::vector<ProcessorPtr> _final_processes;
};

}  // namespace nightloom

Q_DECLARE_METATYPE(nightloom::DropNote)
