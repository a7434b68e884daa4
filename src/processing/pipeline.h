#pragma once
// Worker threads that drain one queue each, the chain of stages a pipeline runs on every
// item, and the base of every processing stage.

#include "core/signaling_queue.h"
#include "model/image.h"
#include "model/params.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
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

class ImageProcessor {
public:
    ImageProcessor();
    virtual ~ImageProcessor() = default;
    ImageProcessor(const ImageProcessor&) = delete;
    ImageProcessor& operator=(const ImageProcessor&) = delete;

    // The stage's own list, shared with the controls that change the values in place.
    ParameterList& get_parameters() { return _parameters; }

    // The processed image (the same object changed, or a new one), or nothing when the frame
    // is dropped. Receives a path (first pre-process stage), an image, or nothing.
    // Throws ProcessingError.
    virtual ImagePtr process_image(const QueueItem& item) = 0;

    // "Debayer", "FileReader", ...: the stage's class name for messages.
    QString class_name() const;

protected:
    ParameterList _parameters;
};

using ProcessorPtr = std::shared_ptr<ImageProcessor>;

class QueueConsumer : public QThread {
    Q_OBJECT
public:
    QueueConsumer(QString name, SignalingQueue& queue);

    // Asks the loop to end once the item in hand is done; does not wait.
    void stop();
    const QString& name() const { return _name; }

signals:
    void new_result_signal(nightloom::ImagePtr image);
    void busy_signal();
    void waiting_signal();

protected:
    virtual void _handle_item(const QueueItem& item) = 0;
    void run() override;

    const QString _name;
    SignalingQueue& _queue;
    std::atomic<bool> _stop_asked{false};
};

class Pipeline : public QueueConsumer {
    Q_OBJECT
public:
    Pipeline(QString name, SignalingQueue& queue, std::vector<ProcessorPtr> final_processes);

    // Only before the thread starts.
    void add_process(ProcessorPtr process);

protected:
    void _handle_item(const QueueItem& item) override;

private:
    std::vector<ProcessorPtr> _processes;
    const std::vector<ProcessorPtr> _final_processes;
};

}  // namespace nightloom
