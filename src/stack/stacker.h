#pragma once
// The stacking worker: the first frame of a stack is the alignment reference; every later
// frame is aligned on it by star-pattern registration and combined with the previous result.

#include "model/profiles.h"
#include "processing/pipeline.h"

#include <stelmatch/stelmatch.h>

#include <QString>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace nightloom {

inline constexpr const char* STACK_LOGGER = "nightloom.stack";

// Every rejection of a frame; the text is shown to the user.
class StackingError : public std::runtime_error {
public:
    explicit StackingError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

class Stacker : public QueueConsumer {
    Q_OBJECT
public:
    Stacker(SignalingQueue& queue, const RunningProfile& profile);

    // Written by the GUI thread while no session runs, read by the worker for each frame.
    QString stacking_mode() const;
    void set_stacking_mode(const QString& mode);
    bool align_before_stack() const { return _align_before_stack; }
    void set_align_before_stack(bool align) { _align_before_stack = align; }

    int size() const;
    void set_size(int size);

    // A new, empty stack; safe at any moment from the GUI thread: a frame in progress is then
    // discarded and the next one starts the new stack.
    void reset();

signals:
    void stack_size_changed_signal(int size);

protected:
    void _handle_item(const QueueItem& item) override;

private:
    struct StackState {
        ImagePtr reference;
        ImagePtr last_result;
        cv::Mat variance_accumulator;
        std::map<double, stelmatch::ControlPoints> reference_stars;  // per subset ratio
        std::optional<stelmatch::AnchorStars> reference_anchors;     // over the whole reference
        int size = 0;
        unsigned long long generation = 0;
    };

    void _stack(Image& frame, StackState& state);
    void _align(Image& frame, StackState& state);
    // An array of like's shape for warped float pixels: the kept buffer when it fits.
    cv::Mat _take_warp_buffer(const cv::Mat& like);
    stelmatch::SimilarityTransform _find_transform(const Image& frame, StackState& state);
    // The reference's anchor stars, found once per stack.
    static const stelmatch::AnchorStars& _reference_anchors(StackState& state);
    void _combine(Image& frame, StackState& state, int n);
    StackState _snapshot() const;
    // Stores the new state unless a reset came in between; gives the new size.
    int _commit(StackState state);

    const RunningProfile& _profile;
    const double _sigma_clip_k = 4;
    const int _sigma_clip_min_size = 3;

    mutable std::mutex _mutex;
    StackState _state;
    QString _stacking_mode;
    std::atomic<bool> _align_before_stack{true};
    // The pixels a frame had before it was warped, kept for the next frame's warp: a fresh
    // frame-sized array per frame would cost page faults and grow the heap. Stacker thread only.
    cv::Mat _warp_buffer;
};

}  // namespace nightloom
