#include "stacker.h"

#include "alignment.h"
#include "combine.h"
#include "core/code_utilities.h"
#include "core/config.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/data.h"

#include <QFileInfo>

#include <cmath>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = STACK_LOGGER;

const QString REFERENCES_GONE = QStringLiteral("Our reference images are gone.");

const NightloomLogAdapter& logger() {
    static const NightloomLogAdapter adapter(LOGGER_NAME);
    return adapter;
}

// The array searched for stars: the green plane of a colour frame, the whole of a grey one.
cv::Mat detection_plane(const Image& image) {
    return image.is_color() ? arrays::plane(image.data, 1) : image.data;
}

QString point_text(const cv::Point2d& point) {
    return QStringLiteral("(%1, %2)").arg(text_of(point.x), text_of(point.y));
}
}  // namespace

Stacker::Stacker(SignalingQueue& queue, const RunningProfile& profile)
    : QueueConsumer(QString::fromLatin1(QT_TRANSLATE_NOOP("", "stack")), queue),
      _profile(profile),
      _stacking_mode(I18n::STACKING_MODE_MEAN),
      _sigma_clipping(profile.is_sigma_clipping_enabled().value_or(false)) {}

QString Stacker::stacking_mode() const {
    std::lock_guard lock(_mutex);
    return _stacking_mode;
}

void Stacker::set_stacking_mode(const QString& mode) {
    std::lock_guard lock(_mutex);
    _stacking_mode = mode;
}

int Stacker::size() const {
    std::lock_guard lock(_mutex);
    return _state.size;
}

void Stacker::set_size(int size) {
    {
        std::lock_guard lock(_mutex);
        _state.size = size;
    }
    emit stack_size_changed_signal(size);
}

void Stacker::reset() {
    NL_TRACE(this);
    {
        std::lock_guard lock(_mutex);
        const auto generation = _state.generation;
        _state = StackState{};
        _state.generation = generation + 1;
    }
    emit stack_size_changed_signal(0);
}

Stacker::StackState Stacker::_snapshot() const {
    std::lock_guard lock(_mutex);
    return _state;
}

int Stacker::_commit(StackState state) {
    std::lock_guard lock(_mutex);
    if (state.generation != _state.generation) throw StackingError(REFERENCES_GONE);
    state.size = _state.size + 1;
    _state = std::move(state);
    return _state.size;
}

void Stacker::_handle_item(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr frame = image_in(item);
    if (!frame) return;
    _last_alignment.reset();
    _last_rejected_fraction.reset();
    StackState state = _snapshot();
    int new_size = 0;
    try {
        if (state.size == 0 || !state.last_result) {
            const unsigned long long generation = state.generation;
            state = StackState{};
            state.generation = generation;
            state.reference = frame;
            state.counts = combine::initial_counts(frame->data);
            if (_sigma_clipping) _note_noise(state, combine::measure_planes(frame->data, combine::whole_frame(state.counts.size())));
        } else {
            _stack(*frame, state);
        }
        _note_frame(state, *frame);
        frame->stack_record = state.record;
        state.last_result = frame;
        new_size = _commit(std::move(state));
    } catch (const std::exception& error) {
        MESSAGE_HUB.dispatch_warning(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Could not stack image {} : {}. Image is DISCARDED"),
                                     {origin_value(frame->origin), QString::fromUtf8(error.what())});
        return;
    }
    emit stack_size_changed_signal(new_size);
    _hand_on(frame);
}

void Stacker::_stack(Image& frame, StackState& state) {
    if (!state.reference || !state.last_result) throw StackingError(REFERENCES_GONE);
    const Image& last = *state.last_result;
    if (!frame.is_same_shape_as(last))
        throw StackingError(
            QStringLiteral("Image dimensions or color don't match stack content. New image shape : %1 <=> Reference shape : %2")
                .arg(arrays::shape_text(frame.data), arrays::shape_text(last.data)));
    const combine::Footprint footprint =
        _align_before_stack ? _align(frame, state) : combine::whole_frame(state.counts.size());
    _combine(frame, state, state.size, footprint);
}

combine::Footprint Stacker::_align(Image& frame, StackState& state) {
    Timer search_timer;
    const stelmatch::SimilarityTransform transform = _find_transform(frame, state);
    search_timer.stop();
    logger().debug(QStringLiteral("Found transformation for alignment of %1 in %2 ms")
                       .arg(frame.origin, search_timer.elapsed_in_milli_as_str));

    const cv::Size source_size = detection_plane(frame).size();
    Timer apply_timer;
    // Warped straight into a fresh array: the frame's pixels stay the source until every plane
    // is done, and nothing is copied back.
    cv::Mat warped = _take_warp_buffer(frame.data);
    if (frame.is_color()) {
        for (int k = 0; k < 3; ++k) {
            cv::Mat warped_plane = arrays::plane(warped, k);
            stelmatch::apply_transform_into(transform, arrays::plane(frame.data, k), warped_plane);
        }
    } else {
        stelmatch::apply_transform_into(transform, frame.data, warped);
    }
    // Nobody else sees the frame's former pixels: they become the next warp's output.
    if (frame.data.depth() == CV_32F && frame.data.isContinuous() && frame.data.u && frame.data.u->refcount == 1 &&
        frame.data.u->size == frame.data.total() * frame.data.elemSize())
        _warp_buffer = frame.data;
    frame.data = warped;
    apply_timer.stop();
    logger().debug(QStringLiteral("Applied transformation for alignment of %1 in %2 ms")
                       .arg(frame.origin, apply_timer.elapsed_in_milli_as_str));
    return combine::warped_footprint(transform.inverse().params(), source_size, state.counts.size());
}

cv::Mat Stacker::_take_warp_buffer(const cv::Mat& like) {
    const std::vector<int> shape = arrays::shape(like);
    cv::Mat buffer = std::move(_warp_buffer);
    _warp_buffer = cv::Mat();
    if (buffer.empty() || arrays::shape(buffer) != shape) buffer = arrays::make(shape, CV_32F);
    return buffer;
}

stelmatch::SimilarityTransform Stacker::_find_transform(const Image& frame, StackState& state) {
    const int minimum_match_count = config::get_minimum_match_count();
    logger().debug(QStringLiteral("*SD-REQ* configured minimum match count: %1").arg(minimum_match_count));
    const Image& last = *state.last_result;
    const cv::Mat frame_plane = detection_plane(frame);
    const cv::Mat reference_plane = detection_plane(*state.reference);
    const auto& ratios = _profile.ratios();
    for (std::size_t index = 0; index < ratios.size(); ++index) {
        const double ratio = ratios[index];
        const bool last_try = index + 1 == ratios.size();
        const cv::Rect subset = alignment::centred_subset(last.width(), last.height(), ratio, frame_plane.size());
        logger().debug(QStringLiteral("Searching valid transformation on subset with ratio:%1 and shape: (%2, %3)")
                           .arg(text_of(ratio))
                           .arg(subset.height)
                           .arg(subset.width));
        try {
            // The reference's stars do not change within a stack: detect them once per ratio.
            auto cached = state.reference_stars.find(ratio);
            if (cached == state.reference_stars.end())
                cached = state.reference_stars
                             .emplace(ratio, stelmatch::find_control_points(reference_plane(subset)))
                             .first;
            const stelmatch::TransformMatch match = stelmatch::find_transform(frame_plane(subset), cached->second);
            const auto match_count = static_cast<int>(match.match_count());
            if (match_count < minimum_match_count)
                throw StackingError(QStringLiteral("Alignment matches count is lower than configured threshold : %1 < %2.")
                                        .arg(match_count)
                                        .arg(minimum_match_count));
            const alignment::Alignment aligned =
                alignment::whole_frame_alignment(match, subset.tl(), frame_plane, _reference_anchors(state));
            logger().debug(QStringLiteral("*SD-ALIGNOK* Image matching vs ref: Accepted"));
            logger().debug(QStringLiteral("*SD-RATIO* Accepted transformation with subset ratio: %1").arg(text_of(ratio)));
            logger().debug(QStringLiteral("*SD-ROT* Accepted rotation: %1").arg(text_of(aligned.transform.rotation())));
            logger().debug(QStringLiteral("*SD-TRANS* Accepted translation: %1").arg(point_text(aligned.transform.translation())));
            logger().debug(QStringLiteral("*SD-SCALE* Accepted scale: %1").arg(text_of(aligned.transform.scale())));
            logger().debug(QStringLiteral("*SD-MATCHES* Accepted image matched features count : %1").arg(match_count));
            logger().debug(QStringLiteral("*SD-REFINE* Anchor stars the transformation was refitted on: %1").arg(aligned.anchor_pairs));
            _last_alignment = Alignment{aligned.transform, match_count};
            return aligned.transform;
        } catch (const std::exception& error) {
            if (last_try) {
                logger().debug(QStringLiteral("*SD-ALIGNOK* Image matching vs ref: Rejected"));
                throw StackingError(QString::fromUtf8(error.what()));
            }
            logger().debug(QStringLiteral("Could not find valid transformation on subset with ratio = %1.").arg(text_of(ratio)));
        }
    }
    throw StackingError(QStringLiteral("No alignment subset ratio configured."));
}

const stelmatch::AnchorStars& Stacker::_reference_anchors(StackState& state) {
    if (!state.reference_anchors) {
        try {
            state.reference_anchors = stelmatch::find_anchor_stars(detection_plane(*state.reference));
        } catch (const stelmatch::Error&) {
            // A reference without usable stars: transformations are taken as matched.
            state.reference_anchors = stelmatch::AnchorStars{};
        }
    }
    return *state.reference_anchors;
}

void Stacker::_combine(Image& frame, StackState& state, int n, const combine::Footprint& footprint) {
    const QString mode = stacking_mode();
    const cv::Mat& stack = state.last_result->data;
    if (mode == I18n::STACKING_MODE_SUM) {
        combine::sum(frame.data, stack, state.counts, footprint, n);
    } else if (mode == I18n::STACKING_MODE_MEAN) {
        if (_sigma_clipping) {
            combine::ClipModel clip;
            clip.frame = combine::measure_planes(frame.data, footprint);
            for (const combine::PlaneStatistics& statistics : combine::measure_planes(stack, footprint))
                clip.stack_level.push_back(statistics.level);
            if (state.measured_frames == 0) _note_noise(state, clip.frame);
            for (const double sum : state.noise_variance_sum) clip.stack_frame_variance.push_back(sum / state.measured_frames);
            const long long rejected = combine::mean(frame.data, stack, state.counts, footprint, &clip);
            _last_rejected_fraction = static_cast<double>(rejected) / std::max<long long>(1, combine::covered_pixels(footprint));
            _note_noise(state, clip.frame);
            logger().debug(QStringLiteral("Sigma clipping removed %1 pixels out of sub %2").arg(rejected).arg(frame.origin));
        } else {
            combine::mean(frame.data, stack, state.counts, footprint);
        }
    } else {
        throw StackingError(QStringLiteral("Unsupported stacking mode : %1").arg(mode));
    }
}

void Stacker::_note_noise(StackState& state, const std::vector<combine::PlaneStatistics>& statistics) {
    state.noise_variance_sum.resize(statistics.size(), 0.0);
    for (std::size_t p = 0; p < statistics.size(); ++p)
        state.noise_variance_sum[p] += statistics[p].sigma * statistics[p].sigma;
    ++state.measured_frames;
}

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
        const QFileInfo file(frame.ticket);
        end = frame.observation_end.value_or(file.exists() ? file.lastModified().toUTC() : QDateTime::currentDateTimeUtc());
        start = end.addMSecs(-exposure_ms);
    }
    StackRecord& record = state.record;
    if (record.frame_count == 0 || start < record.first_frame_start) record.first_frame_start = start;
    if (record.frame_count == 0 || end > record.last_frame_end) record.last_frame_end = end;
    record.total_exposure += exposure.value_or(0.0);
    record.exposure_known = record.exposure_known || exposure.has_value();
    ++record.frame_count;
}

}  // namespace nightloom
