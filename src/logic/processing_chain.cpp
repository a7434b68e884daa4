/*
 * Builds the workers of a run on their queues, then starts and stops them together. The
 * pre-processor takes a slot for each item and the stacker frees it, both from the same
 * frame_slots, which ties the intake's pace to the stacker's. No worker is connected to the next
 * here: whoever listens to their signals feeds the following queue. Building starts no thread, so
 * signals can be wired between make() and start().
 */
#include "processing_chain.h"

#include "model/live_data.h"
#include "output/image_saver.h"
#include "processing/enhancement/post_process.h"
#include "processing/intake/pre_process.h"
#include "stack/stacker.h"

#include <QThread>

namespace nightloom {

ProcessingChain::ProcessingChain(const RunningProfile& profile)
    : profile(profile), frame_slots(profile.frames_in_flight()) {}

// The callbacks below keep the bare pointer self. It stays valid when the unique_ptr is moved,
// because the chain itself does not move.
std::unique_ptr<ProcessingChain> ProcessingChain::make(DynamicData& live_data, const RunningProfile& profile) {
    auto chain = std::make_unique<ProcessingChain>(profile);
    ProcessingChain* const self = chain.get();
    // A frame still being written waits aside; the signal hands it back to the queue's feeder.
    chain->unfinished_frames = UnfinishedFrames::for_profile(
        profile, [self](const QString& path) { emit self->unfinished_frame_back_signal(path); });
    chain->frame_fingerprints = std::make_shared<FrameFingerprints>();
    // The settings are read at each call, while the fingerprints are shared between calls: fresh
    // stages still know the frames already seen.
    chain->intake_stages = [self] {
        return make_pre_process_stages(self->profile, IntakeSettings::current(), self->unfinished_frames,
                                       self->frame_fingerprints);
    };

    chain->pre_processor = std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "pre-process")),
                                                      live_data.pre_process_queue, chain->intake_stages());
    chain->pre_processor->take_slot_per_item(chain->frame_slots);

    chain->stacker = std::make_unique<Stacker>(live_data.stacker_queue, profile, StackingSettings::current());
    chain->stacker->set_align_before_stack(true);
    chain->stacker->free_slot_per_item(chain->frame_slots);

    PostProcessStages post_process = make_post_process_stages(live_data);
    // The display stage goes in first, and the loop below skips it so that it does not run twice.
    chain->post_processor =
        std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "post-process")), live_data.process_queue,
                                   std::vector<ProcessorPtr>{post_process.display});
    chain->stages = post_process.adjustable;
    for (const ProcessorPtr& stage : post_process.whole_chain())
        if (stage != post_process.display) chain->post_processor->add_process(stage);

    LastFrameStages last_frame = make_last_frame_stages(live_data);
    chain->last_frame_processor =
        std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "last frame")), chain->last_frame_queue,
                                   std::vector<ProcessorPtr>{last_frame.display});

    // The same stage as the window's: it reads the parameters the window set, and keeps no
    // state of its own between images, so both workers may run it.
    chain->extractor =
        std::make_unique<Pipeline>(QString::fromLatin1(QT_TRANSLATE_NOOP("", "background extraction")),
                                   chain->extraction_queue, std::vector<ProcessorPtr>{chain->stages.background});

    // notify_browsers is looked up when a file is done, not now, so it may still be set after
    // make() returns.
    chain->saver = std::make_unique<ImageSaver>(live_data.save_queue, [self] {
        if (self->notify_browsers) self->notify_browsers();
    });
    return chain;
}

ProcessingChain::~ProcessingChain() { stop(); }

// Workers that the caller left out are skipped, so a partly filled chain can be stopped too.
std::vector<QueueConsumer*> ProcessingChain::_workers() const {
    std::vector<QueueConsumer*> workers;
    for (QueueConsumer* worker :
         std::initializer_list<QueueConsumer*>{pre_processor.get(), stacker.get(), post_processor.get(),
                                               last_frame_processor.get(), extractor.get(), saver.get()})
        if (worker) workers.push_back(worker);
    return workers;
}

// Works once: _started stays set after stop(), so a later call does nothing.
void ProcessingChain::start() {
    if (_started) return;
    _started = true;
    const auto priority = [](int value) { return static_cast<QThread::Priority>(value); };
    if (pre_processor) pre_processor->start(priority(profile.get_pre_process_priority()));
    if (stacker) stacker->start(priority(profile.get_stacking_priority()));
    if (post_processor) post_processor->start(priority(profile.get_post_process_priority()));
    for (QueueConsumer* worker :
         std::initializer_list<QueueConsumer*>{last_frame_processor.get(), extractor.get(), saver.get()})
        if (worker) worker->start(QThread::LowPriority);
}

// All workers are asked before the first is waited for, so they finish their current items side by
// side instead of one after the other. Waiting for a thread that was never started returns at
// once, which lets the destructor call this after an earlier stop.
void ProcessingChain::stop() {
    const std::vector<QueueConsumer*> workers = _workers();
    for (QueueConsumer* worker : workers)
        if (worker->isRunning()) worker->stop();
    for (QueueConsumer* worker : workers) worker->wait();
}

}  // namespace nightloom
