/*
 * Stacks frames one at a time into a running sum or mean, with one stack per filter, all lying on
 * one shared reference. A frame arrives in _handle_item, which works on a snapshot of the active
 * state: it starts a stack or aligns, measures, judges and combines the frame, and _commit then
 * swaps the result in. _work_mutex is held for a whole frame, while _mutex guards the committed
 * states for short moments and is taken after _work_mutex where both are needed. A generation
 * number ties a snapshot to the stack it was taken from, so that work begun before a reset cannot
 * be committed after it. Saved stacks come in through restore or continue_from, and both end in
 * _install.
 */
#include "stacker.h"

#include "alignment.h"
#include "combine.h"
#include "core/messaging.h"
#include "core/text_forms.h"
#include "core/timer.h"
#include "core/trace.h"
#include "frame_measures.h"
#include "model/array_utils.h"
#include "model/filter_stacks.h"
#include "warp_combine.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STACK_LOGGER;

// Registered while the program's statics are initialised, so that signals carrying these types can
// cross threads through queued connections, which need the type known by name.
const int frame_report_metatype = qRegisterMetaType<nightloom::FrameReport>("nightloom::FrameReport");
const int saved_stack_metatype = qRegisterMetaType<nightloom::SavedStack>("nightloom::SavedStack");

// Shared by two failures: a commit whose generation has passed, and a frame to be combined when
// the state holds no stack.
const QString REFERENCES_GONE = QStringLiteral("Our reference images are gone.");

const NightloomLogAdapter& logger() {
    static const NightloomLogAdapter adapter(LOGGER_NAME);
    return adapter;
}

QString point_text(const cv::Point2d& point) {
    return QStringLiteral("(%1, %2)").arg(text_of(point.x), text_of(point.y));
}
}  // namespace

// The clipping choice is read from the profile once, here, and a missing value counts as off. The
// settings differ: _settings may change at any time, and _frame_settings is the copy that one
// frame works with.
Stacker::Stacker(SignalingQueue& queue, const RunningProfile& profile, StackingSettings settings)
    : QueueConsumer(QString::fromLatin1(QT_TRANSLATE_NOOP("", "stack")), queue),
      _profile(profile),
      _settings(settings),
      _frame_settings(settings),
      _sigma_clipping(profile.is_sigma_clipping_enabled().value_or(false)) {}

int Stacker::size() const {
    std::lock_guard lock(_mutex);
    return _total_size_locked();
}

// The caller holds _mutex. The active filter's state lives in _state and not in _other_filters, so
// adding both counts each stack once: 12 frames in the active filter beside stacks of 8 and 5 make
// 25.
int Stacker::_total_size_locked() const {
    int size = _state.size;
    for (const auto& [filter, state] : _other_filters) size += state.size;
    return size;
}

// Does not wait for a frame in hand, as it leaves _work_mutex alone. Raising the generation is
// what stops that frame: its snapshot still says 4, say, when the state says 5, and _commit throws
// instead of bringing the old stack back.
void Stacker::reset() {
    NL_TRACE(this);
    {
        std::lock_guard lock(_mutex);
        const auto generation = _state.generation;
        _state = StackState{};
        _state.generation = generation + 1;
        _other_filters.clear();
        _previous.reset();
    }
    // Emitted once _mutex is released, so that a slot run directly may call size() or
    // last_stack(), which lock it again.
    emit stack_size_changed_signal(0);
}

// The copy lets a frame be worked on for seconds without _mutex held. Its arrays are cv::Mat
// headers that share their pixels with the committed state, so code working on a snapshot must
// replace them and not write into them.
Stacker::StackState Stacker::_snapshot() const {
    std::lock_guard lock(_mutex);
    return _state;
}

// Makes a worked-on state the committed one and returns the frames held over all filters. The
// generation is compared before anything changes, so a refused commit leaves the stack and the
// state kept for a drop as they were.
int Stacker::_commit(StackState state, bool new_reference) {
    std::lock_guard lock(_mutex);
    if (state.generation != _state.generation) throw StackingError(REFERENCES_GONE);
    // Counted from the committed state rather than from the snapshot; a new reference starts again
    // at 1 whatever the stack held before.
    state.size = new_reference ? 1 : _state.size + 1;
    // A solve of the field may have landed while this frame was stacked on the same reference.
    if (!new_reference) state.pointing = _state.pointing;
    // A frame stacked ends the failures in a row, for the stack before it too.
    state.lone_reference_failures = 0;
    // The state kept behind a new reference is an empty one: dropping that first frame leaves an
    // empty stack and does not bring back the stack it replaced.
    if (new_reference) {
        _previous = StackState{};
        _previous->generation = _state.generation;
        // The other filters' stacks were aligned on the reference this one replaces.
        _other_filters.clear();
    } else {
        // The old state has to move into _previous before the new one moves into _state, or the
        // drop would have nothing to go back to.
        _previous = std::move(_state);
        _previous->lone_reference_failures = 0;
    }
    _state = std::move(state);
    return _total_size_locked();
}

StackingSettings Stacker::settings() const {
    std::lock_guard lock(_settings_mutex);
    return _settings;
}

void Stacker::set_settings(const StackingSettings& settings) {
    std::lock_guard lock(_settings_mutex);
    _settings = settings;
}

// One step back is all that is kept. After a drop, a filter switch, a restore or a reset _previous
// is empty, and this stays false until another frame is committed.
bool Stacker::can_drop_last_frame() const {
    std::lock_guard lock(_mutex);
    return _previous.has_value() && _state.size > 0;
}

// Puts back the state from before the newest frame, and returns false when there is none to go
// back to. The generation returns with that state, and _commit keeps it equal to the current one.
bool Stacker::drop_last_frame() {
    NL_TRACE(this);
    int size = 0;
    {
        // Waits for the frame in hand to end, as it would otherwise commit a state built on the
        // stack being dropped. _work_mutex comes before _mutex, the order _handle_item takes them
        // in; the other way round the two could block each other for good.
        std::lock_guard work(_work_mutex);
        std::lock_guard lock(_mutex);
        if (!_previous || _state.size == 0) return false;
        _state = std::move(*_previous);
        _previous.reset();
        size = _total_size_locked();
    }
    emit stack_size_changed_signal(size);
    return true;
}

ImagePtr Stacker::last_stack() const {
    // The lambda ends its lock before _published takes _mutex again.
    const ImagePtr result = [this]() -> ImagePtr {
        std::lock_guard lock(_mutex);
        if (_state.size > 0) return _state.last_result;
        // The newest frame's filter may have lost its only frame while others hold theirs.
        for (const auto& [filter, state] : _other_filters)
            if (state.size > 0) return state.last_result;
        return nullptr;
    }();
    return result ? _published(result) : nullptr;
}

// Gives the picture to hand out. Without filters it is the result itself; with them it is a copy
// of the Image that also lists each filter's stack, and whose cv::Mat still shares the result's
// pixels.
ImagePtr Stacker::_published(const ImagePtr& result) const {
    std::lock_guard lock(_mutex);
    if (_state.filter.isEmpty() && _other_filters.empty()) return result;
    // A record of its own: the stack's record stays without the others' pixels, which would
    // otherwise outlive every newer stack of theirs.
    auto published = std::make_shared<Image>(*result);
    published->filter_stacks = std::make_shared<const FilterStacks>(_filter_stacks_locked());
    return published;
}

// The caller holds _mutex. A filter switched to whose first frame has not been committed has a
// blank picture and size 0, and is left out by the size test. The sort replaces the order of the
// map's keys by that of filter_before.
FilterStacks Stacker::_filter_stacks_locked() const {
    FilterStacks stacks;
    const auto add = [&stacks](const StackState& state) {
        if (state.size > 0 && state.last_result)
            stacks.push_back({state.filter, state.last_result->data, state.counts, state.record});
    };
    add(_state);
    for (const auto& [filter, state] : _other_filters) add(state);
    std::sort(stacks.begin(), stacks.end(),
              [](const FilterStack& a, const FilterStack& b) { return filter_before(a.filter, b.filter); });
    return stacks;
}

// True when replacing the reference would cost nothing but the reference itself. It must be the
// stack's only frame, must not come from another filter or another night, and no other filter may
// have a state lying on it.
bool Stacker::_reference_alone(const StackState& state) const {
    std::lock_guard lock(_mutex);
    return state.size == 1 && !state.joined && !state.continued && _other_filters.empty();
}

// Makes the given filter's state the active one before the frame is worked on. With Ha active and
// an OIII frame arriving, Ha's state moves into _other_filters, and OIII's is taken out of it or
// begun by _joined_stack. The active filter is thereby absent from the map, which the totals and
// lists rely on. The switch stays even if the frame is then rejected or fails.
void Stacker::_switch_to_filter(const QString& filter) {
    std::lock_guard lock(_mutex);
    if (filter == _state.filter) return;
    if (!_state.last_result) {
        // No stack yet: the first frame that stacks is the reference of every filter.
        _state.filter = filter;
        return;
    }
    StackState next;
    if (const auto kept = _other_filters.find(filter); kept != _other_filters.end()) {
        next = std::move(kept->second);
        _other_filters.erase(kept);
    } else {
        // Has to come before _state is moved away below, as the new state copies the reference's
        // stars, pointing and shape from it.
        next = _joined_stack(_state, filter);
    }
    // A copy of the name, because the state that holds it is moved from in the very next call.
    const QString current = _state.filter;
    _other_filters.insert_or_assign(current, std::move(_state));
    _state = std::move(next);
    // The frame kept for a drop is another filter's: the newest frame from now on is this one's.
    _previous.reset();
}

// Begins a filter's state on a reference taken through another filter. The result has size 0 but a
// last_result, and _handle_item tells by this pair that the first frame must be aligned and
// combined rather than become a reference. The generation is the reference's, so that its frames
// can be committed.
Stacker::StackState Stacker::_joined_stack(const StackState& reference, const QString& filter) {
    StackState joined;
    joined.generation = reference.generation;
    joined.filter = filter;
    joined.joined = true;
    joined.continued = reference.continued;
    joined.reference_plane = reference.reference_plane;
    joined.reference_stars = reference.reference_stars;
    joined.reference_star_failures = reference.reference_star_failures;
    joined.reference_anchors = reference.reference_anchors;
    joined.pointing = reference.pointing;
    const Image& grid = *reference.last_result;
    // A blank picture and, below, zero coverage in the reference's shape give the first frame
    // something to be warped onto and combined with, by the same code as later frames.
    auto empty = std::make_shared<Image>(cv::Mat(arrays::shape(grid.data), CV_32F, cv::Scalar(0)), grid.colour_axis);
    empty->origin = QStringLiteral("empty stack");
    empty->object_name = grid.object_name;
    empty->filter = filter;
    joined.last_result = std::move(empty);
    joined.counts = cv::Mat::zeros(reference.counts.size(), CV_16U);
    return joined;
}

// Sets the yardstick for a filter's later frames from its first one, whose transparency is 1 by
// definition. Call it after _stack, which leaves the warped pixels in the frame; before that, the
// anchor positions would not fall on the frame's stars.
void Stacker::_note_filter_reference(StackState& state, const Image& frame, FrameReport& report) {
    report.quality.transparency = 1.0;
    state.photometry = StarPhotometry(report.quality.fwhm);
    // Measured on the frame as warped onto the reference, where the anchors lie.
    const stelmatch::ControlPoints& anchors =
        state.reference_anchors ? state.reference_anchors->positions : stelmatch::ControlPoints{};
    state.reference_light = state.photometry.measure(frame.detection_plane(), anchors);
    state.reference_report = report;
    state.gate.note_reference(report.quality);
}

// Copies out the stacks that hold frames, one leading and the rest in other_filters. With no
// frames at all the result has size 0, which _handle_item tests for. The arrays are shared, not
// copied, so the lock is held only briefly.
SavedStack Stacker::saved_stack() const {
    std::lock_guard lock(_mutex);
    const auto holds_frames = [](const StackState& state) { return state.size > 0 && state.last_result != nullptr; };
    // The newest frame's filter leads; when its only frame was taken out, another that holds frames.
    const StackState* lead = holds_frames(_state) ? &_state : nullptr;
    for (const auto& [filter, state] : _other_filters)
        if (!lead && holds_frames(state)) lead = &state;
    if (!lead) return {};
    SavedStack saved = _saved(*lead);
    const auto add = [&](const StackState& state) {
        // States are told apart by address, so the lead is not listed a second time among the
        // others.
        if (&state != lead && holds_frames(state)) saved.other_filters.push_back(_saved(state));
    };
    add(_state);
    for (const auto& [filter, state] : _other_filters) add(state);
    std::sort(saved.other_filters.begin(), saved.other_filters.end(),
              [](const SavedStack& a, const SavedStack& b) { return filter_before(a.filter, b.filter); });
    if (!_state.filter.isEmpty() || !_other_filters.empty())
        for (const FilterStack& stack : _filter_stacks_locked()) saved.filters << stack.filter;
    return saved;
}

// Expects a state with a last_result, which saved_stack has checked. The object name is read from
// the newest picture, as _take_into_stack hands the stack's name on to frames that carry none.
SavedStack Stacker::_saved(const StackState& state) {
    SavedStack saved;
    saved.pixels = state.last_result->data;
    saved.counts = state.counts;
    saved.reference_plane = state.reference_plane;
    saved.noise_variance_sum = state.noise_variance_sum;
    saved.measured_frames = state.measured_frames;
    saved.size = state.size;
    saved.record = state.record;
    saved.reference_stars = state.reference_stars;
    saved.reference_anchors = state.reference_anchors;
    saved.reference_report = state.reference_report;
    saved.reference_light = state.reference_light;
    saved.gate = state.gate.memory();
    saved.object = state.last_result->object_name.value_or(QString());
    saved.pointing = state.pointing;
    saved.continued = state.continued;
    saved.lone_reference_failures = state.lone_reference_failures;
    saved.filter = state.filter;
    saved.joined = state.joined;
    return saved;
}

// Throws StackingError unless the saved parts can be worked on together. Both restore and
// continue_from call it before they touch anything, so a bad save leaves the current stack in
// place.
void Stacker::check_saved(const SavedStack& saved) {
    // Coverage is one plane whatever the colour, so it is compared with the last two dimensions:
    // pixels of 3 x 1000 x 1500 need counts of 1000 rows by 1500 columns. The number of dimensions
    // is tested first, as the indexing after it relies on at least two.
    const auto parts_fit = [](const SavedStack& stack) {
        const std::vector<int> shape = arrays::shape(stack.pixels);
        return stack.size > 0 && stack.pixels.depth() == CV_32F && stack.counts.type() == CV_16U &&
               (shape.size() == 2 || (shape.size() == 3 && shape[0] == 3)) &&
               stack.counts.rows == shape[shape.size() - 2] && stack.counts.cols == shape.back() &&
               (stack.reference_plane.empty() || stack.reference_plane.size() == stack.counts.size());
    };
    if (!parts_fit(saved))
        throw StackingError(QStringLiteral("The saved stack's parts do not fit together: %1 stack, %2 coverage")
                                .arg(arrays::shape_text(saved.pixels), arrays::shape_text(saved.counts)));
    const auto name = [](const SavedStack& stack) {
        return stack.filter.isEmpty() ? QStringLiteral("none") : stack.filter;
    };
    // Filter names become the keys of a map, where a second stack of the same name would be
    // dropped without a word. The lead's name is in the list from the start, so a clash with it is
    // caught too.
    QStringList seen{saved.filter};
    for (const SavedStack& other : saved.other_filters) {
        if (!parts_fit(other) || arrays::shape(other.pixels) != arrays::shape(saved.pixels))
            throw StackingError(
                QStringLiteral("The saved stack of filter %1 does not fit the one of filter %2: %3 stack, %4 "
                               "coverage beside a %5 stack")
                    .arg(name(other), name(saved), arrays::shape_text(other.pixels), arrays::shape_text(other.counts),
                         arrays::shape_text(saved.pixels)));
        if (seen.contains(other.filter))
            throw StackingError(QStringLiteral("The saved session holds two stacks of filter %1").arg(name(other)));
        seen << other.filter;
    }
}

// Rebuilds a working state from a saved one; pixels stay shared. The photometry is not saved but
// made again from the reference's FWHM, and the generation is left for _install to set.
Stacker::StackState Stacker::_state_of(const SavedStack& saved) {
    StackState state;
    // The shape alone tells colour from mono: three dimensions mean planes first, as check_saved
    // allows no other layout.
    const ColourAxis axis = arrays::shape(saved.pixels).size() == 3 ? ColourAxis::first : ColourAxis::none;
    auto result = std::make_shared<Image>(saved.pixels, axis);
    result->origin = QStringLiteral("saved stack");
    if (!saved.object.isEmpty()) result->object_name = saved.object;
    if (!saved.filter.isEmpty()) result->filter = saved.filter;
    result->stack_record = saved.record;
    state.last_result = std::move(result);
    state.counts = saved.counts;
    state.reference_plane = saved.reference_plane;
    state.noise_variance_sum = saved.noise_variance_sum;
    state.measured_frames = saved.measured_frames;
    state.record = saved.record;
    state.reference_stars = saved.reference_stars;
    state.reference_anchors = saved.reference_anchors;
    state.reference_report = saved.reference_report;
    state.reference_light = saved.reference_light;
    state.photometry = StarPhotometry(saved.reference_report.quality.fwhm);
    state.gate.restore(saved.gate);
    state.pointing = saved.pointing;
    state.size = saved.size;
    state.continued = saved.continued;
    state.lone_reference_failures = saved.lone_reference_failures;
    state.filter = saved.filter;
    state.joined = saved.joined;
    return state;
}

// Puts prepared states in place of the current ones. The star searches run before any lock is
// taken, so that a frame in hand and callers of size() are not held up by them.
void Stacker::_install(StackState state, std::map<QString, StackState> others) {
    // Saved with its reference's plane: what the plane still has to give, then the plane freed.
    const auto settle = [this](StackState& restored) {
        if (restored.reference_plane.empty()) return;
        // Anchors first: _find_reference_stars releases the plane they are looked for in.
        _reference_anchors(restored);
        _find_reference_stars(restored);
    };
    settle(state);
    for (auto& [filter, other] : others) settle(other);
    int size = 0;
    {
        std::lock_guard work(_work_mutex);
        std::lock_guard lock(_mutex);
        // One step past the current generation, and the same for all filters, as any of them may
        // become _state at the next filter switch.
        state.generation = _state.generation + 1;
        for (auto& [filter, other] : others) other.generation = state.generation;
        _state = std::move(state);
        _other_filters = std::move(others);
        _previous.reset();
        size = _total_size_locked();
    }
    emit stack_size_changed_signal(size);
}

// Goes on with a saved session as it was: the gate's memory and the continued flag are taken over
// unchanged, where continue_from alters both.
void Stacker::restore(const SavedStack& saved) {
    NL_TRACE(this, saved.size);
    check_saved(saved);
    std::map<QString, StackState> others;
    for (const SavedStack& other : saved.other_filters) others.emplace(other.filter, _state_of(other));
    _install(_state_of(saved), std::move(others));
}

// Takes a saved stack up on a new night. The argument is taken by value because its continued
// flags are set here before _state_of copies them into the states.
void Stacker::continue_from(SavedStack saved) {
    NL_TRACE(this, saved.size);
    check_saved(saved);
    // Another night's sky level, seeing and transparency are not this night's: each filter's gate
    // learns them afresh.
    std::map<QString, StackState> others;
    for (SavedStack& other : saved.other_filters) {
        other.continued = true;
        StackState state = _state_of(other);
        state.gate.begin_night();
        others.emplace(other.filter, std::move(state));
    }
    saved.continued = true;
    StackState state = _state_of(saved);
    // Either stars or anchors are enough to show that the reference was measured before; a stack
    // with neither has to be measured from its own picture.
    const bool knows_its_reference = !state.reference_stars.empty() || state.reference_anchors;
    if (!knows_its_reference) {
        // A stack from a file: its own stars are the reference's, where every frame it holds lies.
        const Image& stack = *state.last_result;
        state.reference_plane = stack.detection_plane().clone();
        FrameReport report;
        report.frame = stack.origin.value_or(QString());
        // Reads the settings through their lock, since _frame_settings belongs to whichever frame
        // is in hand on the working thread. The report filled here is kept in the state and not
        // emitted.
        _measure_reference(stack, state, report, settings().optics);
        // A stack shows far more stars than any frame finds again: no yardstick for a frame. Its
        // stars' light, even a sum's, is: the night's first frames set its scale.
        state.gate.restore({});
    }
    state.gate.begin_night();
    _install(std::move(state), std::move(others));
}

void Stacker::_report(const FrameReport& report) {
    _last_report = report;
    emit frame_reported_signal(report);
}

// Takes one frame through to a commit, a rejection or a failure. All work goes into the local
// state, so an exception before _commit leaves the committed pixels and counts untouched. What
// must be announced is gathered in locals and emitted after the commit, so that listeners do not
// hear of a stack that was then refused.
void Stacker::_handle_item(QueueItem item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr frame = image_in(item);
    if (!frame) return;
    std::lock_guard work(_work_mutex);
    _last_alignment.reset();
    _last_rejected_fraction.reset();
    _last_report.reset();
    // Copied once, so that settings changed halfway through do not have the frame measured by one
    // set and judged by another.
    _frame_settings = settings();
    // Comes before the snapshot, which must be of this frame's own filter.
    _switch_to_filter(frame->filter.value_or(QString()));
    StackState state = _snapshot();
    FrameReport report;
    report.path = frame->ticket.value_or(frame->origin_text());
    report.frame = QFileInfo(report.path).fileName();
    report.calibration = frame->calibration;
    report.filter = frame->filter.value_or(QString());
    std::optional<FrameReport> replaced_reference;
    bool new_reference = false;
    int new_size = 0;
    std::optional<SavedStack> finished_target;
    ImagePtr finished_stack;
    QString new_target_name;
    try {
        // Stays empty when the alignment is turned off or the frame becomes a reference; _measure
        // and _stack take that to mean the frame lies on the stack as it is.
        std::optional<alignment::Alignment> aligned;
        // A filter's stack still empty lies on the reference too: its first frame may be the next target's.
        const std::optional<QString> new_target =
            (state.size > 0 || state.joined) && state.last_result && _frame_settings.stack_per_target
                ? another_target(*state.last_result, state.pointing, *frame)
                : std::nullopt;
        if (new_target) {
            // Taken while the old stack is still the committed one: the commit of a new reference
            // clears the other filters' stacks.
            finished_target = saved_stack();
            if (finished_target->size == 0) {
                // A filter's stack not begun yet: the target is named by the reference it lies on.
                finished_target->object = state.last_result->object_name.value_or(QString());
                finished_target->pointing = state.pointing;
            }
            finished_stack = last_stack();
            // From here the local state is the new target's. The old object and pointing had to be
            // read before it, and the pointing used for the new target's name is already the new
            // frame's own.
            _start_stack(frame, state, report);
            // Set after _start_stack, which clears the reason on its way.
            report.reason = *new_target;
            new_target_name = target_name(frame->object_name.value_or(QString()), state.pointing);
            new_reference = true;
        } else if (!state.joined && (state.size == 0 || !state.last_result)) {
            // The very first frame of a stack. A joined filter without frames does not come this
            // way, as its first frame still has to be aligned on the reference.
            _start_stack(frame, state, report);
            new_reference = true;
        } else {
            const Image& last = *state.last_result;
            const bool same_shape = frame->is_same_shape_as(last);
            // A night with another camera or binning still shows the same sky.
            const bool warpable = state.continued && _align_before_stack && frame->colour_axis == last.colour_axis;
            // A frame of another size passes only if it can be warped, so not with the alignment
            // turned off, and not when one is colour and the other mono.
            if (!same_shape && !warpable)
                throw StackingError(
                    QStringLiteral(
                        "Image dimensions or color don't match stack content. New image shape : %1 <=> Reference shape : %2")
                        .arg(arrays::shape_text(frame->data), arrays::shape_text(last.data)));
            if (_align_before_stack) {
                try {
                    aligned = _find_alignment(*frame, state);
                } catch (const StackingError& error) {
                    // A frame of another size gets no chance to replace the reference; it fails
                    // with a message that gives both shapes.
                    if (!same_shape)
                        throw StackingError(QStringLiteral("The frame is %1 and the saved stack %2, and the frame's "
                                                           "stars could not be matched to warp it onto the stack: %3")
                                                .arg(arrays::shape_text(frame->data), arrays::shape_text(last.data),
                                                     QString::fromUtf8(error.what())));
                    const std::optional<QString> sparse = _sparse_reference(*frame, state);
                    if (!sparse) throw;
                    // The old reference's report has to be copied before _start_stack, which
                    // overwrites it in the state.
                    replaced_reference = _replaced_reference(state, report, *sparse);
                    _start_stack(frame, state, report);
                    new_reference = true;
                }
            }
        }
        if (!new_reference && state.size == 0) {
            // A filter's first frame: nothing of its own to judge it against yet.
            report.quality = _measure(*frame, aligned, state);
            _stack(*frame, state, aligned);
            report.verdict = FrameVerdict::accepted;
            _note_filter_reference(state, *frame, report);
        } else if (!new_reference) {
            report.quality = _measure(*frame, aligned, state);
            const bool gate = _frame_gate_active();
            const QualityLimits& limits = _frame_settings.quality_limits;
            if (gate) {
                // A rejected frame returns before _take_into_stack, so neither the stack nor the
                // state kept for a drop changes; only its report goes out.
                if (const std::optional<QString> reason = state.gate.judge(report.quality, limits)) {
                    report.verdict = FrameVerdict::rejected;
                    report.reason = *reason;
                    MESSAGE_HUB.dispatch_warning(LOGGER_NAME,
                                                 QT_TRANSLATE_NOOP("", "Image {} is kept out of the stack: {}"),
                                                 {origin_value(frame->origin_text()), *reason});
                    _report(report);
                    return;
                }
            }
            // Asked for the frame after a lone reference, once that frame has itself passed the
            // gate. Later the reference is part of a mean or sum and can no longer be taken out.
            const std::optional<QString> bad_reference =
                gate && _reference_alone(state) ? state.gate.judge_reference(report.quality, limits) : std::nullopt;
            if (bad_reference) {
                replaced_reference = _replaced_reference(state, report, *bad_reference);
                _start_stack(frame, state, report);
                new_reference = true;
            } else {
                _stack(*frame, state, aligned);
                report.verdict = FrameVerdict::accepted;
                // Read before the frame is noted, so that the baseline is told once, by the frame
                // that completes it. For the frames before that one _tell_night_baseline finds no
                // baseline and says nothing.
                const bool learning_the_night = !state.gate.night_baseline();
                state.gate.note_accepted(report.quality);
                if (learning_the_night) _tell_night_baseline(state.gate);
            }
        }
        // The last step that can refuse the frame: a reset since the snapshot makes the commit
        // throw, and the frame is then reported as failed.
        new_size = _take_into_stack(frame, std::move(state), new_reference);
    } catch (const std::exception& error) {
        MESSAGE_HUB.dispatch_warning(LOGGER_NAME,
                                     QT_TRANSLATE_NOOP("", "Could not stack image {} : {}. Image is DISCARDED"),
                                     {origin_value(frame->origin_text()), QString::fromUtf8(error.what())});
        report.verdict = FrameVerdict::failed;
        report.reason = QString::fromUtf8(error.what());
        _explain_failure(*frame, report);
        if (!_restart_after_failure(frame, report, state.generation)) _report(report);
        return;
    }
    // The correction of the old reference goes out before the report of the frame that took its
    // place, so listeners see the two in the order they happened.
    if (replaced_reference) _report(*replaced_reference);
    if (finished_target) {
        MESSAGE_HUB.dispatch_info(
            LOGGER_NAME, QT_TRANSLATE_NOOP("", "A new target, {}: the stack of {} is set aside and a new one starts"),
            {new_target_name, target_name(*finished_target)});
        emit target_changed_signal(std::move(*finished_target), finished_stack, new_target_name);
    }
    _report(report);
    emit stack_size_changed_signal(new_size);
    _hand_on(_published(frame));
}

// Says nothing until the gate has a baseline. The star count is rounded to a whole number and the
// light to two decimals, so 152.6 stars at 0.8234 read as 153 and 0.82.
void Stacker::_tell_night_baseline(const QualityGate& gate) {
    const std::optional<QualityGate::NightBaseline> baseline = gate.night_baseline();
    if (!baseline) return;
    const QString frames = QString::number(QualityGate::NIGHT_START_FRAMES);
    const QString stars = QString::number(std::lround(baseline->star_count));
    if (baseline->starlight)
        MESSAGE_HUB.dispatch_info(LOGGER_NAME,
                                  QT_TRANSLATE_NOOP("",
                                                    "This night's first {} good frames are what its frames are "
                                                    "judged against: {} stars, shining at {} of the light of the "
                                                    "saved stack's reference"),
                                  {frames, stars, QString::number(*baseline->starlight, 'f', 2)});
    else
        MESSAGE_HUB.dispatch_info(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP("", "This night's first {} good frames are what its frames are judged against: {} stars"),
            {frames, stars});
}

// Adds to a failed frame's report what may explain the failure. An empty background list shows
// that the frame failed before it was measured, as in a failed alignment, and it is then measured
// here without one. The trailing is appended to the failure's text, not put in its place.
void Stacker::_explain_failure(const Image& frame, FrameReport& report) const {
    // Figures of a frame that was never measured: from its own brightest stars.
    if (report.quality.background.empty()) {
        try {
            const cv::Mat plane = frame.detection_plane();
            report.quality = measure_frame(frame, plane, stelmatch::find_control_points(plane), _frame_settings.optics);
        } catch (const std::exception&) {
            // No stars to measure: the failure's own text says enough.
            return;
        }
    }
    if (report.quality.eccentricity && *report.quality.eccentricity >= QualityGate::TRAILED_UNALIGNED_ECCENTRICITY)
        report.reason += QStringLiteral(" (%1)").arg(QualityGate::trailed_reason(*report.quality.eccentricity));
}

// Makes the failed frame the new reference when it is the second in a row to fail on a reference
// still alone. Returns true once it has reported everything itself; on false the caller still has
// to report the failure.
bool Stacker::_restart_after_failure(const ImagePtr& frame, FrameReport& report, unsigned long long generation) {
    if (!_reference_alone(_snapshot()) || !_frame_gate_active()) return false;
    StackState state;
    {
        // Counted in the stack itself, so that a stack saved between two failures goes on counting.
        std::lock_guard lock(_mutex);
        // The generation is compared first, so a failure on a stack since replaced is not counted.
        // The first failure takes the count from 0 to 1 and stops here; the second makes it 2 and
        // goes on.
        if (_state.generation != generation || ++_state.lone_reference_failures < 2) return false;
        state = _state;
    }
    try {
        StackState fresh;
        // The old generation is carried over so that _commit takes the new state, and still
        // refuses it if the stack is reset meanwhile.
        fresh.generation = state.generation;
        fresh.filter = state.filter;
        _start_stack(frame, fresh, report);
        // Committed before anything is reported: either call may throw, and the old reference must
        // not be announced as replaced when it stays.
        const int size = _take_into_stack(frame, std::move(fresh), true);
        const FrameReport replaced =
            _replaced_reference(state, report, QStringLiteral("the frames after it could not be aligned on it"));
        _report(replaced);
        _report(report);
        emit stack_size_changed_signal(size);
        _hand_on(_published(frame));
        return true;
    } catch (const std::exception&) {
        // The newer frame is no better: it stays failed and the reference stays.
        return false;
    }
}

// Tells whether a failed alignment is the reference's fault, and returns the reason if so. With 10
// stars needed, a reference showing 4 is replaced by a frame that shows 12, but not by one that
// shows 6, which would be no better to align on.
std::optional<QString> Stacker::_sparse_reference(const Image& frame, const StackState& state) const {
    if (!_reference_alone(state)) return std::nullopt;
    // No frame can match more stars than the reference shows over the whole frame, the widest
    // search there is.
    const int needed = std::clamp(_frame_settings.minimum_match_count, 3, stelmatch::MAX_CONTROL_POINTS);
    // The last ratio stands for the widest search. A reference whose search failed there has no
    // entry and counts as showing 0 stars.
    const auto whole = state.reference_stars.find(_profile.ratios().back());
    const int reference_stars = whole == state.reference_stars.end() ? 0 : static_cast<int>(whole->second.size());
    if (reference_stars >= needed) return std::nullopt;
    const cv::Mat plane = frame.detection_plane();
    const cv::Rect subset = alignment::centred_subset(cv::Size(frame.width(), frame.height()), 1.0);
    std::size_t frame_stars = 0;
    try {
        frame_stars = stelmatch::find_control_points(plane(subset), stelmatch::Side::source).size();
    } catch (const stelmatch::Error&) {
        // The caller then throws the alignment's own error again, which says more than this one
        // would.
        return std::nullopt;
    }
    if (static_cast<int>(frame_stars) < needed) return std::nullopt;
    return QStringLiteral("it shows %1 stars, too few to align on (%2 needed)").arg(reference_stars).arg(needed);
}

// Turns the frame into the stack's newest result: its data already holds the combined pixels. The
// frame is noted before the record is copied to it, so the record it carries includes the frame
// itself.
int Stacker::_take_into_stack(const ImagePtr& frame, StackState state, bool new_reference) {
    // A frame that names no target stays the stack's target's, so that the next change is seen.
    if (!new_reference && !frame->object_name && state.last_result) frame->object_name = state.last_result->object_name;
    _note_frame(state, *frame);
    frame->stack_record = state.record;
    state.last_result = frame;
    return _commit(std::move(state), new_reference);
}

// Needs the state as it was before _start_stack, for the old reference's report. That report is
// issued again as rejected, marked as revising an earlier one, because the frame had already been
// reported as a reference.
FrameReport Stacker::_replaced_reference(const StackState& state, const FrameReport& by, const QString& reason) {
    FrameReport replaced = state.reference_report;
    replaced.verdict = FrameVerdict::rejected;
    replaced.reason = reason;
    replaced.revises_earlier = true;
    MESSAGE_HUB.dispatch_warning(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Reference image {} is replaced by {}: {}"),
                                 {replaced.frame, by.frame, reason});
    return replaced;
}

// Resets the given state to a stack of this one frame, keeping only its generation and filter. The
// committed stack is not touched, so a failure in here loses nothing.
void Stacker::_start_stack(const ImagePtr& frame, StackState& state, FrameReport& report) {
    const unsigned long long generation = state.generation;
    const QString filter = state.filter;
    state = StackState{};
    state.generation = generation;
    state.filter = filter;
    state.reference_plane = frame->detection_plane().clone();
    state.counts = combine::initial_counts(frame->data);
    // The clipping divides by the number of measured frames, so the reference's own noise is noted
    // from the start.
    if (_sigma_clipping)
        _note_noise(state, combine::measure_planes(frame->data, combine::whole_frame(state.counts.size())));
    _measure_reference(*frame, state, report, _frame_settings.optics);
    // The anchors are there to be read, as _measure_reference has just looked for them; a
    // reference without usable stars gives an empty list.
    frame->reference_stars = std::make_shared<const std::vector<cv::Point2d>>(state.reference_anchors->positions);
    state.pointing = pointing_of(*frame, _frame_settings.optics);
    if (state.pointing && state.pointing->field_assumed)
        MESSAGE_HUB.dispatch_info(LOGGER_NAME,
                                  QT_TRANSLATE_NOOP("",
                                                    "The field's size is not known (no WCS, pixel size or focal "
                                                    "length): a frame pointing more than {} degree away is "
                                                    "taken for a new target"),
                                  {QString::number(ASSUMED_FIELD_DEG)});
}

// Needs reference_plane filled and leaves it released. The anchors come first, since the measuring
// and the photometry use their positions, and the search for the subsets' stars comes last because
// it frees the plane.
void Stacker::_measure_reference(const Image& reference, StackState& state, FrameReport& report,
                                 const OpticsDefaults& optics) {
    const stelmatch::AnchorStars& anchors = _reference_anchors(state);
    report.quality = measure_frame(reference, state.reference_plane, anchors.positions, optics);
    // The reference is the scale for the later frames' starlight, so its own transparency is 1.
    // Set before the report is copied into the state and before the gate notes it.
    report.quality.transparency = 1.0;
    state.photometry = StarPhotometry(report.quality.fwhm);
    state.reference_light = state.photometry.measure(state.reference_plane, anchors.positions);
    report.verdict = FrameVerdict::reference;
    report.reason.clear();
    state.reference_report = report;
    state.gate.note_reference(report.quality);
    _find_reference_stars(state);
}

// Leaves each ratio with either its stars or the text of its failure, which _find_alignment throws
// again now that there is no plane to search. Ratios already settled are skipped, so a restored
// stack searches only for what it lacks.
void Stacker::_find_reference_stars(StackState& state) const {
    // All at once, while the plane is at hand: found only when a frame first needed a larger
    // subset, they kept the plane alive all night in a session whose frames never did.
    const cv::Size size = state.reference_plane.size();
    for (const double ratio : _profile.ratios()) {
        if (state.reference_stars.count(ratio) || state.reference_star_failures.count(ratio)) continue;
        try {
            state.reference_stars.emplace(
                ratio, stelmatch::find_control_points(state.reference_plane(alignment::centred_subset(size, ratio))));
        } catch (const std::exception& error) {
            state.reference_star_failures.emplace(ratio, error.what());
        }
    }
    state.reference_plane.release();
}

// Records where the reference points once its field has been solved. It may come while a frame is
// being worked on: the snapshot lacks the new pointing, and _commit takes it from the committed
// state.
void Stacker::note_solved_field(const QString& reference, const StackPointing& field) {
    NL_TRACE(this, reference);
    std::lock_guard lock(_mutex);
    // Every filter's stack lies on the one reference, which the first of them was begun on; a
    // solve that ends after the stack moved on to another reference speaks of a field gone.
    std::vector<StackState*> states{&_state};
    // The state kept for a drop gets the pointing too, or dropping the newest frame would lose it.
    if (_previous) states.push_back(&*_previous);
    for (auto& [filter, state] : _other_filters) states.push_back(&state);
    // Joined stacks are passed over because the report they keep is that of their own first frame,
    // not of the reference they lie on.
    const bool same_reference = std::any_of(states.begin(), states.end(), [&reference](const StackState* state) {
        return !state->joined && state->size > 0 && state->reference_report.path == reference;
    });
    if (!same_reference) return;
    for (StackState* state : states) state->pointing = field;
}

// Measures the frame's own, unwarped pixels, where the matched frame stars lie. Without an
// alignment there are no stars to hand on, and match count, transparency, shift and rotation are
// not set here.
FrameQuality Stacker::_measure(const Image& frame, const std::optional<alignment::Alignment>& aligned,
                               const StackState& state) const {
    const cv::Mat plane = frame.detection_plane();
    if (!aligned) return measure_frame(frame, plane, {}, _frame_settings.optics);
    FrameQuality quality = measure_frame(frame, plane, aligned->frame_stars, _frame_settings.optics);
    quality.match_count = static_cast<int>(aligned->match_count);
    quality.transparency =
        state.photometry.transparency(plane, aligned->frame_stars, aligned->reference_stars, state.reference_light);
    // Goes after the transparency it works on and before the gate judges the frame.
    state.gate.relate_transparency(quality);
    // How far the frame lies from the reference: where its centre lands.
    const cv::Size size = plane.size();
    const cv::Point2d centre((size.width - 1) / 2.0, (size.height - 1) / 2.0);
    // The transform leads from the frame to the reference. A frame of 3000 x 2000 has its centre
    // at (1499.5, 999.5); if that lands on (1503.5, 997.5), the shift is 4 and -2. Taking the
    // centre keeps a plain rotation about it from showing up as a shift.
    const cv::Point2d moved = aligned->transform(centre) - centre;
    quality.shift_x = moved.x;
    quality.shift_y = moved.y;
    quality.rotation = aligned->transform.rotation() * 180.0 / CV_PI;
    return quality;
}

// Combines the frame with the stack and leaves the result in frame.data and state.counts. Aligned
// frames that are not clipped are warped and combined in one pass; the others go through _combine,
// after a full warp if they were aligned.
void Stacker::_stack(Image& frame, StackState& state, const std::optional<alignment::Alignment>& aligned) {
    if (!state.last_result) throw StackingError(REFERENCES_GONE);
    const StackingMode mode = stacking_mode();
    // Gives up the state kept for a drop so that its arrays can be used again. From here until the
    // commit there is nothing to drop, and that stays so if this frame fails.
    Recycled recycled = _recycle_previous();
    // The committed counts stay as they are, for a drop and for the autosave: the new ones are
    // written beside them by the same pass that combines the pixels.
    cv::Mat new_counts = std::move(recycled.counts);
    // A filter's first frame has size 0 and nothing to be clipped against, so it takes the
    // one-pass way when aligned.
    const bool clipped = mode == StackingMode::mean && _sigma_clipping && state.size > 0;
    if (aligned && !clipped) {
        _warp_and_combine(frame, state, mode, aligned->transform, std::move(recycled.pixels), new_counts);
    } else {
        // The clipping judges each pixel by its neighbours and by the whole warped frame's
        // statistics, so it is given the frame warped whole.
        const combine::Footprint footprint = aligned
                                                 ? _warp(frame, state, aligned->transform, std::move(recycled.pixels))
                                                 : combine::whole_frame(state.counts.size());
        // Unaligned, the frame's pixels become the stack's and the old stack's are not needed.
        recycled.pixels.release();
        // The frame has no pixels of its own any more: the next one may be read while this one is combined.
        _give_frame_slot_back();
        _combine(frame, state, mode, footprint, new_counts);
    }
    // Replaces the array header in the local state only; the committed state goes on pointing at
    // its own counts.
    state.counts = new_counts;
}

// Saves allocating a picture and a coverage array per frame by reusing those of the state before
// the last, if nobody else holds them. The kept state is dropped in any case, reusable or not.
Stacker::Recycled Stacker::_recycle_previous() {
    // A count of 1 means that this header is the only owner. An array over memory that OpenCV does
    // not manage has no u and is not taken.
    const auto held_here_only = [](const cv::Mat& array) { return array.u && array.u->refcount == 1; };
    Recycled recycled;
    std::lock_guard lock(_mutex);
    if (!_previous) return recycled;
    // A stack still being enhanced, saved or shown keeps its pixels: it is left to them.
    const ImagePtr& result = _previous->last_result;
    // Both the Image and its pixels must have no other holder: an Image held elsewhere could still
    // be read, and its pixels may also be shared by a saved stack or a published copy.
    if (result && result.use_count() == 1 && held_here_only(result->data)) recycled.pixels = result->data;
    if (held_here_only(_previous->counts)) recycled.counts = _previous->counts;
    _previous.reset();
    return recycled;
}

// Replaces the frame's pixels by a warped copy in the stack's shape and returns which stack pixels
// it covers. The target is used if it fits; otherwise a new array is made.
combine::Footprint Stacker::_warp(Image& frame, const StackState& state,
                                  const stelmatch::SimilarityTransform& transform, cv::Mat target) {
    // Read before the pixels are replaced, since the footprint needs the size the frame had.
    const cv::Size source_size = frame.detection_plane().size();
    Timer apply_timer;
    // Warped straight into another array: the frame's pixels stay the source until every plane
    // is done, and nothing is copied back.
    // The stack's shape, which is the frame's but in a stack continued from frames of another size.
    cv::Mat warped = _fitting_array(std::move(target), state.last_result->data);
    if (frame.is_color()) {
        for (int k = 0; k < 3; ++k) {
            cv::Mat warped_plane = arrays::plane(warped, k);
            stelmatch::apply_transform_into(transform, arrays::plane(frame.data, k), warped_plane, _warp_options());
        }
    } else {
        stelmatch::apply_transform_into(transform, frame.data, warped, _warp_options());
    }
    frame.data = warped;
    apply_timer.stop();
    logger().debug(QStringLiteral("Applied transformation for alignment of %1 in %2 ms")
                       .arg(frame.origin_text(), apply_timer.elapsed_in_milli_as_str));
    // The transform leads from frame to stack, so its inverse tells where in the frame each stack
    // pixel comes from, and thus whether it has a source there.
    return combine::warped_footprint(transform.inverse().params(), source_size, state.counts.size());
}

// Warps and combines in a single pass, which avoids a separate warped picture. The footprint is
// worked out first, while the frame still has its own size.
void Stacker::_warp_and_combine(Image& frame, const StackState& state, StackingMode mode,
                                const stelmatch::SimilarityTransform& transform, cv::Mat spare, cv::Mat& new_counts) {
    const combine::Footprint footprint =
        combine::warped_footprint(transform.inverse().params(), frame.detection_plane().size(), state.counts.size());
    Timer apply_timer;
    // The frame's own array takes the result, read ahead of it, unless somebody else still holds
    // the frame's pixels (the newest frame being shown, say) or the stack has another shape (a
    // stack continued from frames of another size).
    const cv::Mat& stack = state.last_result->data;
    // Writing over the frame's own array needs it to be held by nobody else, in one block of
    // memory and of the stack's shape; if one of these fails, the result goes into the spare or a
    // new array.
    const bool own_pixels = frame.data.u && frame.data.u->refcount == 1 && frame.data.isContinuous() &&
                            arrays::shape(frame.data) == arrays::shape(stack);
    cv::Mat result;
    if (own_pixels) {
        // The spare is not needed: freed before the pass rather than after it.
        spare.release();
        result = frame.data;
    } else {
        result = _fitting_array(std::move(spare), stack);
    }
    // A sum needs the number of frames already stacked for its scales, while a mean goes by the
    // counts of each pixel.
    const combine::Scales scales = mode == StackingMode::sum ? combine::sum_scales(state.size) : combine::mean_scales();
    combine::warp_and_combine(transform, frame.data, stack, state.counts, new_counts, footprint, scales, result,
                              _warp_options());
    frame.data = result;
    apply_timer.stop();
    logger().debug(QStringLiteral("Applied transformation for alignment of %1 in %2 ms")
                       .arg(frame.origin_text(), apply_timer.elapsed_in_milli_as_str));
    // The frame's pixels are the stack's now.
    _give_frame_slot_back();
}

// Returns the spare only if it is 32-bit float, continuous and of the same shape; an empty one is
// not. Old contents are not cleared, so the caller must write the whole array.
cv::Mat Stacker::_fitting_array(cv::Mat spare, const cv::Mat& like) {
    if (spare.depth() == CV_32F && spare.isContinuous() && arrays::shape(spare) == arrays::shape(like)) return spare;
    return arrays::make(arrays::shape(like), CV_32F);
}

namespace {
// The consensus search draws at random; drawn from the frame's own name, the same frames give
// the same stack however often they are stacked, which a resumed session and a rerun rely on.
stelmatch::Seed consensus_seed(const Image& frame) {
    return std::hash<std::string>{}(frame.origin_text().toStdString());
}
}  // namespace

// Tries the subset ratios in the profile's order and returns the first match that holds. Failures
// are logged and lead to the next ratio; with three ratios only the third one's error reaches the
// caller, as a StackingError.
alignment::Alignment Stacker::_find_alignment(const Image& frame, StackState& state) {
    Timer search_timer;
    const int minimum_match_count = _frame_settings.minimum_match_count;
    logger().debug(QStringLiteral("configured minimum match count: %1").arg(minimum_match_count));
    const Image& last = *state.last_result;
    const cv::Mat frame_plane = frame.detection_plane();
    const cv::Mat& reference_plane = state.reference_plane;
    const auto& ratios = _profile.ratios();
    for (std::size_t index = 0; index < ratios.size(); ++index) {
        const double ratio = ratios[index];
        const bool last_try = index + 1 == ratios.size();
        // Cut from the stack's size, for the reference's stars, while the frame's subset is cut
        // from its own. The two differ only where the frame has another size, and both corners are
        // needed below to bring the match back to whole-frame coordinates.
        const cv::Rect subset = alignment::centred_subset(cv::Size(last.width(), last.height()), ratio);
        // The same part of the sky in a frame of another size (a stack continued on another night).
        const cv::Rect frame_subset = alignment::centred_subset(frame_plane.size(), ratio);
        logger().debug(QStringLiteral("Searching valid transformation on subset with ratio:%1 and shape: (%2, %3)")
                           .arg(text_of(ratio))
                           .arg(subset.height)
                           .arg(subset.width));
        try {
            // A search that failed once would fail again, so its stored text is thrown, and the
            // catch below moves on to the next ratio as it would for a fresh failure.
            if (const auto failed = state.reference_star_failures.find(ratio);
                failed != state.reference_star_failures.end())
                throw std::runtime_error(failed->second);
            // The reference's stars do not change within a stack: detect them once per ratio.
            auto cached = state.reference_stars.find(ratio);
            if (cached == state.reference_stars.end())
                cached =
                    state.reference_stars.emplace(ratio, stelmatch::find_control_points(reference_plane(subset))).first;
            const stelmatch::TransformMatch match =
                stelmatch::find_transform(frame_plane(frame_subset), cached->second, consensus_seed(frame));
            const auto match_count = static_cast<int>(match.match_count());
            // Too few matches count as a failure of this ratio only: 9 against a minimum of 10 on
            // a small subset may become enough on a larger one.
            if (match_count < minimum_match_count)
                throw StackingError(
                    QStringLiteral("Alignment matches count is lower than configured threshold : %1 < %2.")
                        .arg(match_count)
                        .arg(minimum_match_count));
            alignment::Alignment aligned = alignment::whole_frame_alignment(match, frame_subset.tl(), subset.tl(),
                                                                            frame_plane, _reference_anchors(state));
            logger().debug(QStringLiteral("Image matching vs ref: Accepted"));
            logger().debug(QStringLiteral("Accepted transformation with subset ratio: %1").arg(text_of(ratio)));
            logger().debug(QStringLiteral("Accepted rotation: %1").arg(text_of(aligned.transform.rotation())));
            logger().debug(QStringLiteral("Accepted translation: %1").arg(point_text(aligned.transform.translation())));
            logger().debug(QStringLiteral("Accepted scale: %1").arg(text_of(aligned.transform.scale())));
            logger().debug(QStringLiteral("Accepted image matched features count : %1").arg(match_count));
            logger().debug(
                QStringLiteral("Anchor stars the transformation was refitted on: %1").arg(aligned.anchor_pairs));
            _last_alignment = Alignment{aligned.transform, match_count};
            search_timer.stop();
            logger().debug(QStringLiteral("Found transformation for alignment of %1 in %2 ms")
                               .arg(frame.origin_text(), search_timer.elapsed_in_milli_as_str));
            return aligned;
        } catch (const std::exception& error) {
            if (last_try) {
                logger().debug(QStringLiteral("Image matching vs ref: Rejected"));
                // Turns whatever the search threw into a StackingError, the type _handle_item
                // catches to ask whether the reference is the one at fault.
                throw StackingError(QString::fromUtf8(error.what()));
            }
            logger().debug(
                QStringLiteral("Could not find valid transformation on subset with ratio = %1.").arg(text_of(ratio)));
        }
    }
    // Reached only when the profile gives no ratio, as the last turn of the loop either returns or
    // throws.
    throw StackingError(QStringLiteral("No alignment subset ratio configured."));
}

// Looks for the anchors once and keeps them in the state. An empty set is kept as well, so a
// reference without stars is not searched again. The first call must come while reference_plane is
// still filled.
const stelmatch::AnchorStars& Stacker::_reference_anchors(StackState& state) {
    if (!state.reference_anchors) {
        try {
            state.reference_anchors = stelmatch::find_anchor_stars(state.reference_plane);
        } catch (const stelmatch::Error&) {
            // A reference without usable stars: transformations are taken as matched.
            state.reference_anchors = stelmatch::AnchorStars{};
        }
    }
    return *state.reference_anchors;
}

// Combines an already placed frame with the stack, writing the coverage to new_counts. Clipping
// applies to the mean alone, and only once the stack holds a frame.
void Stacker::_combine(Image& frame, StackState& state, StackingMode mode, const combine::Footprint& footprint,
                       cv::Mat& new_counts) {
    const cv::Mat& stack = state.last_result->data;
    if (mode == StackingMode::sum) {
        combine::sum(frame.data, stack, state.counts, new_counts, footprint, state.size);
    } else if (_sigma_clipping && state.size > 0) {
        combine::ClipModel clip;
        clip.frame = combine::measure_planes(frame.data, footprint);
        for (const combine::PlaneStatistics& statistics : combine::measure_planes(stack, footprint))
            clip.stack_level.push_back(statistics.level);
        // A filter's first frame is combined without clipping and its noise is not noted, so the
        // second finds no measured frame to divide by. Its own noise stands in and is noted again
        // below, which leaves the average as it was: with sigma 3, 9 / 1 and then 18 / 2.
        if (state.measured_frames == 0) _note_noise(state, clip.frame);
        // The average variance of one frame in each plane: frames with sigma 4 and 2 give (16 + 4)
        // / 2 = 10.
        for (const double sum : state.noise_variance_sum)
            clip.stack_frame_variance.push_back(sum / state.measured_frames);
        const long long rejected = combine::mean(frame.data, stack, state.counts, new_counts, footprint, &clip);
        // The share of the covered pixels that was clipped; 600 out of 6,000,000 give 0.0001. The
        // floor of 1 avoids a division by zero when the frame covers nothing.
        _last_rejected_fraction =
            static_cast<double>(rejected) / std::max<long long>(1, combine::covered_pixels(footprint));
        // Noted after the combining, so that the frame was judged by the noise of those before it.
        _note_noise(state, clip.frame);
        logger().debug(
            QStringLiteral("Sigma clipping removed %1 pixels out of sub %2").arg(rejected).arg(frame.origin_text()));
    } else {
        combine::mean(frame.data, stack, state.counts, new_counts, footprint);
    }
}

// Adds up variances, not sigmas, since those are what _combine averages. The resize fills in zeros
// the first time and later keeps the sums already there.
void Stacker::_note_noise(StackState& state, const std::vector<combine::PlaneStatistics>& statistics) {
    state.noise_variance_sum.resize(statistics.size(), 0.0);
    for (std::size_t p = 0; p < statistics.size(); ++p)
        state.noise_variance_sum[p] += statistics[p].sigma * statistics[p].sigma;
    ++state.measured_frames;
}

// Adds the frame's times, exposure and calibration to the stack's record. An unknown exposure
// counts as 0, so the frame's start and end then coincide unless its header gives both.
void Stacker::_note_frame(StackState& state, const Image& frame) {
    const std::optional<double> exposure = frame.usable_exposure_time();
    const auto exposure_ms = static_cast<qint64>(std::llround(exposure.value_or(0.0) * 1000));
    // The frame's own header times first; else its file time, as capture software writes each
    // frame when its exposure ends.
    QDateTime start;
    QDateTime end;
    if (frame.observation_start) {
        start = *frame.observation_start;
        end = frame.observation_end.value_or(start.addMSecs(exposure_ms));
    } else {
        const QFileInfo file(frame.ticket.value_or(QString()));
        // A frame of 120 s whose file was last written at 22:02:00 is taken to have begun at
        // 22:00:00. Without a file to look at, the present moment stands for the end.
        end = frame.observation_end.value_or(file.exists() ? file.lastModified().toUTC()
                                                           : QDateTime::currentDateTimeUtc());
        start = end.addMSecs(-exposure_ms);
    }
    StackRecord& record = state.record;
    // The first frame sets both times whatever they held; later ones only widen the span, so
    // frames may arrive out of order.
    if (record.frame_count == 0 || start < record.first_frame_start) record.first_frame_start = start;
    if (record.frame_count == 0 || end > record.last_frame_end) record.last_frame_end = end;
    record.total_exposure += exposure.value_or(0.0);
    // Stays true once one frame has given its exposure; frames without one then add nothing to the
    // total.
    record.exposure_known = record.exposure_known || exposure.has_value();
    if (!frame.calibration.isEmpty() && !record.calibration.contains(frame.calibration))
        record.calibration << frame.calibration;
    // Counted last, as the tests above take a count of 0 to mean that this is the first frame.
    ++record.frame_count;
}

}  // namespace nightloom
