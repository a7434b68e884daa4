#pragma once
// The stacking worker: the first frame of a stack is the alignment reference; every later
// frame is aligned on it by star-pattern registration and combined with the previous result.

#include "combine.h"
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
    // Whether the mean leaves outliers out; the running profile's choice until set.
    bool sigma_clipping() const { return _sigma_clipping; }
    void set_sigma_clipping(bool clipping) { _sigma_clipping = clipping; }

    int size() const;
    void set_size(int size);

    // A new, empty stack; safe at any moment from the GUI thread: a frame in progress is then
    // discarded and the next one starts the new stack.
    void reset();

    // The transformation accepted for the last frame that was aligned, whole-frame, with its
    // match count; for tools that report each frame. Read it in the stacker's own thread.
    struct Alignment {
        stelmatch::SimilarityTransform transform;
        int match_count = 0;
    };
    const std::optional<Alignment>& last_alignment() const { return _last_alignment; }
    // The share of the pixels the last frame covered that the clipping left out, when it was
    // clipped; read it in the stacker's own thread.
    std::optional<double> last_rejected_fraction() const { return _last_rejected_fraction; }

signals:
    void stack_size_changed_signal(int size);

protected:
    void _handle_item(const QueueItem& item) override;

private:
    struct StackState {
        ImagePtr reference;
        ImagePtr last_result;
        // Per pixel, how many frames contributed to the stack (16-bit, rows by columns).
        cv::Mat counts;
        // Per plane, the sum of the stacked frames' noise variances, for the clipping model.
        std::vector<double> noise_variance_sum;
        int measured_frames = 0;
        StackRecord record;
        std::map<double, stelmatch::ControlPoints> reference_stars;  // per subset ratio
        std::optional<stelmatch::AnchorStars> reference_anchors;     // over the whole reference
        int size = 0;
        unsigned long long generation = 0;
    };

    void _stack(Image& frame, StackState& state);
    // Gives the part of the stack that the warped frame covers.
    combine::Footprint _align(Image& frame, StackState& state);
    // An array of like's shape for warped float pixels: the kept buffer when it fits.
    cv::Mat _take_warp_buffer(const cv::Mat& like);
    stelmatch::SimilarityTransform _find_transform(const Image& frame, StackState& state);
    // The reference's anchor stars, found once per stack.
    static const stelmatch::AnchorStars& _reference_anchors(StackState& state);
    void _combine(Image& frame, StackState& state, int n, const combine::Footprint& footprint);
    // The frame's noise, noted for the clipping of later frames.
    static void _note_noise(StackState& state, const std::vector<combine::PlaneStatistics>& statistics);
    static void _note_frame(StackState& state, const Image& frame);
    StackState _snapshot() const;
    // Stores the new state unless a reset came in between; gives the new size.
    int _commit(StackState state);

    const RunningProfile& _profile;

    mutable std::mutex _mutex;
    StackState _state;
    QString _stacking_mode;
    std::atomic<bool> _align_before_stack{true};
    std::atomic<bool> _sigma_clipping;
    // The pixels a frame had before it was warped, kept for the next frame's warp: a fresh
    // frame-sized array per frame would cost page faults and grow the heap. Stacker thread only.
    cv::Mat _warp_buffer;
    std::optional<Alignment> _last_alignment;  // stacker thread only
    std::optional<double> _last_rejected_fraction;  // stacker thread only
};

}  // namespace nightloom
