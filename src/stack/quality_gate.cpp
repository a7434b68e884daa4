/*
 * Decides whether a frame is good enough to stack by comparing its figures with medians over
 * frames accepted before it. The reference starts the history, and accepted frames then extend it.
 * On another night the history begins again, and that night's first frames also supply the star
 * count and starlight baseline. There, relate_transparency has to run before judge, so that the
 * ratio judged is the one against the night. Both judging methods share one chain of tests, which
 * returns the first reason found.
 */
#include "quality_gate.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nightloom {

namespace {

// Frames lacking the figure are left out, and the result is empty when none has it. An even count
// averages the middle two: 2, 3, 4 and 9 give 3.5.
template <typename Frames, typename Figure>
std::optional<double> median_over(const Frames& frames, Figure figure) {
    std::vector<double> values;
    for (const FrameQuality& frame : frames)
        if (const std::optional<double> value = figure(frame)) values.push_back(*value);
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

std::optional<double> fwhm_of(const FrameQuality& frame) { return frame.fwhm; }
std::optional<double> sky_level_of(const FrameQuality& frame) { return frame.sky_level(); }
std::optional<double> sky_noise_of(const FrameQuality& frame) { return frame.sky_noise(); }
std::optional<double> star_count_of(const FrameQuality& frame) { return frame.star_count; }
// A frame's stars' light against the reference's, whatever it was judged against.
std::optional<double> starlight_of(const FrameQuality& frame) {
    // Multiplying by the baseline undoes the division in relate_transparency: 0.75 against a
    // baseline of 0.8 is 0.6 of the reference. Without a baseline the ratio already refers to the
    // reference.
    if (!frame.transparency) return std::nullopt;
    return *frame.transparency * frame.transparency_baseline.value_or(1.0);
}

const QString THE_REFERENCE = QStringLiteral("the reference");
const QString NIGHT_START = QStringLiteral("this night's first frames");

QString figure(double value) { return QString::number(value, 'f', value < 100 ? 2 : 0); }

}  // namespace

QString QualityGate::trailed_reason(double eccentricity) {
    return QStringLiteral("its stars are trailed (eccentricity %1): wind, a bumped mount or the tracking")
        .arg(figure(eccentricity));
}

// A test is skipped when a figure it needs is absent, so missing measurements never reject a
// frame. The order decides which reason is reported when several apply.
std::optional<QString> QualityGate::_judge_against(const FrameQuality& frame, std::optional<double> median_fwhm,
                                                   std::optional<double> median_background, double noise,
                                                   StarCount expected_stars, Transparency transparency,
                                                   const QualityLimits& limits) const {
    // Trails first: they also swell the stars and spread their light beyond any aperture.
    if (frame.eccentricity && *frame.eccentricity >= TRAILED_ECCENTRICITY) return trailed_reason(*frame.eccentricity);
    if (frame.fwhm && median_fwhm && *frame.fwhm > limits.fwhm_factor * *median_fwhm)
        return QStringLiteral("its stars' FWHM of %1 px is over %2 times the %3 px of the good frames")
            .arg(figure(*frame.fwhm), figure(limits.fwhm_factor), figure(*median_fwhm));
    // Clouds before the star count: they also take the faint stars away.
    if (transparency.ratio && *transparency.ratio < limits.transparency)
        return QStringLiteral("its stars shine at %1 of their light in %2, under %3: clouds, haze or dew")
            .arg(figure(*transparency.ratio), transparency.against, figure(limits.transparency));
    // The comparison is strict: with 40 stars expected and a fraction of 0.5, 20 found stars pass
    // and 19 do not.
    if (expected_stars.count && *expected_stars.count >= MIN_REFERENCE_STARS &&
        frame.star_count < limits.star_fraction * *expected_stars.count)
        return QStringLiteral("%1 stars were found again, fewer than %2 of %3")
            .arg(frame.star_count)
            .arg(figure(limits.star_fraction))
            .arg(expected_stars.of.arg(std::lround(*expected_stars.count)));
    const std::optional<double> level = frame.sky_level();
    if (level && median_background) {
        // The allowed rise is the larger of the factor's share and the noise margin. For a median
        // of 0.01, a factor of 2 and noise of 0.005, that is max(0.01, 0.025), so the limit is
        // 0.035. The absolute value keeps the rise meaningful for a median below zero.
        const double allowed =
            *median_background +
            std::max((limits.background_factor - 1.0) * std::abs(*median_background), BACKGROUND_NOISE_MARGIN * noise);
        if (*level > allowed)
            return QStringLiteral("its sky level of %1 is over %2 times the %3 of the good frames")
                .arg(figure(*level), figure(limits.background_factor), figure(*median_background));
    }
    return std::nullopt;
}

std::optional<QString> QualityGate::judge(const FrameQuality& frame, const QualityLimits& limits) const {
    // With no history there is nothing to compare with, so the first frame after begin_night
    // passes, even one with trailed stars.
    if (_history.empty()) return std::nullopt;
    // Only a frame aligned on the reference can have found its stars again.
    StarCount expected_stars;
    // The %1 left in each phrase is filled with the expected count when the reason is built.
    if (frame.match_count && _night)
        expected_stars = {median_over(*_night, star_count_of), QStringLiteral("the %1 of ") + NIGHT_START};
    else if (frame.match_count && _reference)
        expected_stars = {_reference->star_count, QStringLiteral("the reference's %1")};
    const double noise = median_over(_history, sky_noise_of).value_or(0.0);
    return _judge_against(frame, median_over(_history, fwhm_of), median_over(_history, sky_level_of), noise,
                          expected_stars, {frame.transparency, _night ? NIGHT_START : THE_REFERENCE}, limits);
}

// Swaps the roles: the reference is the one judged, and the single later frame stands in for the
// medians.
std::optional<QString> QualityGate::judge_reference(const FrameQuality& frame, const QualityLimits& limits) const {
    if (!_reference) return std::nullopt;
    // Star counts tell nothing here: a frame can only find again the stars the reference had.
    // The reference's light against the frame's is the frame's transparency turned over.
    const std::optional<double> transparency =
        frame.transparency && *frame.transparency > 0 ? std::optional(1.0 / *frame.transparency) : std::nullopt;
    return _judge_against(*_reference, frame.fwhm, frame.sky_level(), frame.sky_noise().value_or(0.0), {},
                          {transparency, QStringLiteral("the frame after it")}, limits);
}

// The reference is also the first history entry, so the next frame already has medians to meet.
// Clearing the night returns the gate to judging against the reference.
void QualityGate::note_reference(const FrameQuality& reference) {
    _reference = reference;
    _history.clear();
    _history.push_back(reference);
    _night.reset();
}

void QualityGate::note_accepted(const FrameQuality& frame) {
    _history.push_back(frame);
    while (_history.size() > HISTORY) _history.pop_front();
    // The night's list stops growing once full, so its baseline stays fixed while the history
    // keeps moving.
    if (_night && _night->size() < NIGHT_START_FRAMES) _night->push_back(frame);
}

// The reference is kept, as judge_reference still needs it. The night becomes an empty list rather
// than nothing, and that difference is what switches the other methods to the night's figures.
void QualityGate::begin_night() {
    _history.clear();
    _night.emplace();
}

std::optional<QualityGate::NightBaseline> QualityGate::night_baseline() const {
    if (!_night || _night->size() < NIGHT_START_FRAMES) return std::nullopt;
    return NightBaseline{median_over(*_night, starlight_of), median_over(*_night, star_count_of).value_or(0.0)};
}

// On entry the transparency must be relative to the reference. On another night it is overwritten
// with the divided value, so a second call on the same frame would divide again.
void QualityGate::relate_transparency(FrameQuality& frame) const {
    frame.transparency_baseline.reset();
    if (!_night || !frame.transparency) return;
    // Until a night frame with starlight is accepted, the frame serves as its own baseline and
    // comes out at 1. Later, 0.6 against a median of 0.8 becomes 0.75.
    const double baseline = median_over(*_night, starlight_of).value_or(*frame.transparency);
    if (baseline <= 0) return;
    frame.transparency_baseline = baseline;
    frame.transparency = *frame.transparency / baseline;
}

}  // namespace nightloom
