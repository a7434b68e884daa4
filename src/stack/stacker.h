#pragma once
// The stacking worker: the first frame of a stack is the alignment reference; every later
// frame is aligned on it by star-pattern registration and combined with the previous result.

#include "alignment.h"
#include "combine.h"
#include "frame_measures.h"
#include "model/frame_quality.h"
#include "model/profiles.h"
#include "model/stacking_mode.h"
#include "quality_gate.h"
#include "saved_stack.h"
#include "stacking_settings.h"
#include "target_change.h"
#include "workers/pipeline.h"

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
    Stacker(SignalingQueue& queue, const RunningProfile& profile, StackingSettings settings);

    // Written by the GUI thread while no session runs, read by the worker for each frame.
    StackingMode stacking_mode() const { return _stacking_mode; }
    void set_stacking_mode(StackingMode mode) { _stacking_mode = mode; }
    bool align_before_stack() const { return _align_before_stack; }
    void set_align_before_stack(bool align) { _align_before_stack = align; }
    // Whether the mean leaves outliers out; the running profile's choice until set.
    bool sigma_clipping() const { return _sigma_clipping; }
    void set_sigma_clipping(bool clipping) { _sigma_clipping = clipping; }

    // Frames in the stack; with a stack per filter, in all of them.
    int size() const;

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
    // What became of the last frame, with its figures; read it in the stacker's own thread.
    const std::optional<FrameReport>& last_report() const { return _last_report; }

    // From the GUI thread at any moment: the frame in progress keeps the values it began with.
    StackingSettings settings() const;
    void set_settings(const StackingSettings& settings);

    // Whether the newest frame can be taken out again (one frame back).
    bool can_drop_last_frame() const;
    // Takes the newest frame out of the stack: the stack returns exactly to what it was before
    // it. Waits for a frame in progress. Gives false when there is nothing to take out; the
    // stack as it now is comes through last_stack().
    bool drop_last_frame();
    // The current stack result; null when the stack is empty. With frames taken through
    // filters, the stack of the newest frame's filter, carrying every filter's stack.
    ImagePtr last_stack() const;

    // The stack as it now is, to be written away from this thread; size 0 when empty.
    SavedStack saved_stack() const;
    // Goes on from a saved stack, with every filter's it carries: the next frame is stacked onto
    // it as onto the stack it was taken from. Throws StackingError, changing nothing, when
    // check_saved does.
    void restore(const SavedStack& saved);
    // Throws StackingError when the saved stack's parts, or the other filters' stacks beside it,
    // do not fit together.
    static void check_saved(const SavedStack& saved);
    // Goes on from a stack of another night, perhaps with the camera turned: the new frames are
    // aligned on its reference stars, found in its own pixels when the saved stack knows none,
    // and judged against this night's first good frames, not against the other night's sky,
    // seeing and transparency.
    void continue_from(SavedStack saved);

    // The field of the stack begun on the reference frame of that path is solved: later frames
    // are told from another target by its centre and size. From any thread; a solve of a
    // reference no longer the stack's changes nothing.
    void note_solved_field(const QString& reference, const StackPointing& field);

signals:
    void stack_size_changed_signal(int size);
    // Every frame handled, in order: stacked, kept out or failed; a reference that the gate
    // replaces is reported again as rejected.
    void frame_reported_signal(nightloom::FrameReport report);
    // A frame of another target started a new stack; the stack of the target before, as it was
    // and as it was published (with every filter's stack), and the new target's name (its
    // OBJECT, or where it lies).
    void target_changed_signal(nightloom::SavedStack finished, nightloom::ImagePtr finished_stack, QString new_target);

protected:
    void _handle_item(QueueItem item) override;

private:
    struct StackState {
        // The reference's plane that stars are searched in: a copy, so that the rest of the
        // reference frame is freed once later frames are stacked; itself freed as soon as the
        // reference is measured and its stars are known for every subset.
        cv::Mat reference_plane;
        ImagePtr last_result;
        // Per pixel, how many frames contributed to the stack (16-bit, rows by columns).
        cv::Mat counts;
        // Per plane, the sum of the stacked frames' noise variances, for the clipping model.
        std::vector<double> noise_variance_sum;
        int measured_frames = 0;
        StackRecord record;
        std::map<double, stelmatch::ControlPoints> reference_stars;  // per subset ratio
        std::map<double, std::string> reference_star_failures;       // per subset ratio: why none
        std::optional<stelmatch::AnchorStars> reference_anchors;     // over the whole reference
        FrameReport reference_report;
        // The reference's stars' light, that later frames' transparency is measured against.
        std::vector<StarLight> reference_light;
        StarPhotometry photometry{std::nullopt};
        QualityGate gate;
        // Where the reference points, when its header or a solve of its field tells.
        std::optional<StackPointing> pointing;
        int size = 0;
        bool continued = false;           // see SavedStack::continued
        int lone_reference_failures = 0;  // see SavedStack::lone_reference_failures
        unsigned long long generation = 0;
        QString filter;  // of its frames; empty for frames that name none
        // Aligned on another filter's reference, which its frames never replace.
        bool joined = false;
    };

    // One filter's saved stack, checked by check_saved, as the state it was taken from; of no
    // generation yet.
    static StackState _state_of(const SavedStack& saved);
    // The state becomes the stack, with the other filters' beside it, after a frame in progress.
    void _install(StackState state, std::map<QString, StackState> others);
    // The reference's stars, its figures and its stars' light, from state.reference_plane.
    // The stars of every subset not yet known, then frees the plane they were searched in.
    void _find_reference_stars(StackState& state) const;
    void _measure_reference(const Image& reference, StackState& state, FrameReport& report,
                            const OpticsDefaults& optics);
    // Makes the stack of the filter the frame names the one frames go to, keeping the others:
    // a filter met for the first time gets an empty stack on the reference's grid.
    void _switch_to_filter(const QString& filter);
    // An empty stack for the filter, aligned on the reference that state holds.
    static StackState _joined_stack(const StackState& reference, const QString& filter);
    // The stack result to hand on: with stacks per filter, a record of it that carries them all.
    ImagePtr _published(const ImagePtr& result) const;
    // One filter's stack as saved, without the others; its result must be there.
    static SavedStack _saved(const StackState& state);
    // Every filter's stack with frames, in the order of the palettes; under _mutex.
    FilterStacks _filter_stacks_locked() const;
    int _total_size_locked() const;
    // Whether the reference stands alone, so that a better frame may still take its place:
    // once frames of other filters are aligned on it, it stays, and so does a saved stack
    // continued on another night.
    bool _reference_alone(const StackState& state) const;
    // The first frame of a filter that joins the reference: the filter's own measure of
    // transparency and quality starts from it.
    static void _note_filter_reference(StackState& state, const Image& frame, FrameReport& report);

    // Makes the frame the reference of a new stack in state.
    void _start_stack(const ImagePtr& frame, StackState& state, FrameReport& report);
    // Aligns (when asked), warps and combines the frame with the stack.
    void _stack(Image& frame, StackState& state, const std::optional<alignment::Alignment>& aligned);
    // Warps the frame onto the reference into target (reallocated when it does not fit); gives
    // the part of the stack that it covers.
    combine::Footprint _warp(Image& frame, const StackState& state, const stelmatch::SimilarityTransform& transform,
                             cv::Mat target);
    // Warps the frame onto the reference and combines it with the stack in one pass, into the
    // frame's own array when nobody else holds it (else into spare, or a new one); the new
    // counts go into new_counts. Gives the frame slot back.
    void _warp_and_combine(Image& frame, const StackState& state, StackingMode mode,
                           const stelmatch::SimilarityTransform& transform, cv::Mat spare, cv::Mat& new_counts);
    // spare when it can hold an array of like's shape in 32-bit floats, else a new array.
    static cv::Mat _fitting_array(cv::Mat spare, const cv::Mat& like);
    // The arrays of the stack before the newest frame, that nobody else holds any more.
    struct Recycled {
        cv::Mat pixels;
        cv::Mat counts;
    };
    // Once a frame is about to change the stack, the state kept for a drop of the frame before
    // is never needed again: its arrays become this frame's, or are freed before the frame is
    // combined, so that keeping it costs no memory at the peak.
    Recycled _recycle_previous();
    alignment::Alignment _find_alignment(const Image& frame, StackState& state);
    FrameQuality _measure(const Image& frame, const std::optional<alignment::Alignment>& aligned,
                          const StackState& state) const;
    // Judges a frame that could not be stacked: two such frames in a row on a reference still
    // alone in its stack (gate on) tell that the reference is the bad one, and the newer starts
    // the stack again. Gives whether it did.
    bool _restart_after_failure(const ImagePtr& frame, FrameReport& report, unsigned long long generation);
    // Why a reference still alone in its stack must give way to the frame that could not be
    // aligned on it: it has too few stars for any frame to match, and the frame has enough.
    // Nothing when the reference can stay.
    std::optional<QString> _sparse_reference(const Image& frame, const StackState& state) const;
    // Says in the log what another night's frames are judged against, once its first good frames are in.
    static void _tell_night_baseline(const QualityGate& gate);
    // A frame that could not be stacked gets the figures of its own stars (when they were not
    // measured yet), and its reason says when they are trailed.
    void _explain_failure(const Image& frame, FrameReport& report) const;
    // The frame becomes the stack's newest result: its record noted and the state committed.
    int _take_into_stack(const ImagePtr& frame, StackState state, bool new_reference);
    // The reference reported again as rejected, replaced by a newer frame; says so in the log.
    static FrameReport _replaced_reference(const StackState& state, const FrameReport& by, const QString& reason);
    void _report(const FrameReport& report);
    // Whether the quality gate keeps bad frames out: the settings' choice, else the profile's.
    bool _frame_gate_active() const {
        return _frame_settings.quality_gate.value_or(_profile.is_quality_gate_enabled_by_default());
    }
    // The warp kernel the running profile asks for.
    stelmatch::WarpOptions _warp_options() const {
        return {_profile.prefers_bounded_warp() ? stelmatch::WarpKernel::bounded : stelmatch::WarpKernel::cubic};
    }
    // The reference's anchor stars, found once per stack.
    static const stelmatch::AnchorStars& _reference_anchors(StackState& state);
    void _combine(Image& frame, StackState& state, StackingMode mode, const combine::Footprint& footprint,
                  cv::Mat& new_counts);
    // The frame's noise, noted for the clipping of later frames.
    static void _note_noise(StackState& state, const std::vector<combine::PlaneStatistics>& statistics);
    static void _note_frame(StackState& state, const Image& frame);
    StackState _snapshot() const;
    // Stores the new state unless a reset came in between, keeping the one before for a drop
    // (none before a new reference); gives the new size.
    int _commit(StackState state, bool new_reference);

    const RunningProfile& _profile;
    mutable std::mutex _settings_mutex;
    StackingSettings _settings;
    StackingSettings _frame_settings;  // stacker thread only: the values of the frame in progress

    // Held while a frame is stacked, so that a drop never meets one half done.
    mutable std::mutex _work_mutex;
    mutable std::mutex _mutex;
    StackState _state;
    // The stacks of the filters other than _state's, by filter.
    std::map<QString, StackState> _other_filters;
    std::optional<StackState> _previous;
    std::atomic<StackingMode> _stacking_mode{StackingMode::mean};
    std::atomic<bool> _align_before_stack{true};
    std::atomic<bool> _sigma_clipping;
    std::optional<Alignment> _last_alignment;       // stacker thread only
    std::optional<double> _last_rejected_fraction;  // stacker thread only
    std::optional<FrameReport> _last_report;        // stacker thread only
};

}  // namespace nightloom
