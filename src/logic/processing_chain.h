#pragma once
// The workers of a run and the stages the window adjusts, built outside the controller so that
// a test can hand it workers of its own. The chain only holds them: the controller wires their
// signals, starts them once that is done, and the chain stops them when it goes.

#include "model/profiles.h"
#include "processing/enhancement/post_process.h"
#include "workers/frame_slots.h"
#include "workers/pipeline.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace nightloom {

class DynamicData;
class FrameFingerprints;
class ImageSaver;
class Stacker;
class UnfinishedFrames;

class ProcessingChain : public QObject {
    Q_OBJECT
public:
    // Empty: the slots and the chain's own queues only; the caller fills in the workers.
    explicit ProcessingChain(const RunningProfile& profile);
    // The program's chain on the live data's queues, its intake following the settings as
    // they are now.
    static std::unique_ptr<ProcessingChain> make(DynamicData& live_data, const RunningProfile& profile);
    // Asks every worker to stop and waits for each to end after its current item, so that no
    // thread outlives the objects it works on and a file being written is completed.
    ~ProcessingChain() override;

    // With the priorities of the profile; the saver and the side workers always run low.
    void start();
    void stop();

    // Fresh intake stages that follow the settings as they are now, for each session and each
    // change of the settings; unset, the pre-process worker keeps the stages it was built with.
    std::function<std::vector<ProcessorPtr>()> intake_stages;

    // Called on the saver's thread after each file in the web folder; set before start().
    std::function<void()> notify_browsers;

    const RunningProfile& profile;
    // Frames holding decoded pixels of their own; any more wait as file names.
    FrameSlots frame_slots;
    // The newest frame enhanced for the window while it shows frames instead of the stack.
    SignalingQueue last_frame_queue;
    // Stacks whose background is removed for their own file, away from the GUI thread.
    SignalingQueue extraction_queue;
    std::shared_ptr<UnfinishedFrames> unfinished_frames;
    std::shared_ptr<FrameFingerprints> frame_fingerprints;  // the session's frames, stacked once each

    std::unique_ptr<Pipeline> pre_processor;
    std::unique_ptr<Stacker> stacker;
    std::unique_ptr<Pipeline> post_processor;
    std::unique_ptr<Pipeline> last_frame_processor;
    std::unique_ptr<Pipeline> extractor;
    std::unique_ptr<ImageSaver> saver;
    // The post-process stages whose parameters the window edits in place.
    AdjustableStages stages;

signals:
    // A file set aside while it was being written is worth reading again; from the watcher's
    // thread. Whoever feeds the pre-process queue decides whether it goes back on it.
    void unfinished_frame_back_signal(const QString& path);

private:
    std::vector<QueueConsumer*> _workers() const;
    bool _started = false;
};

}  // namespace nightloom
