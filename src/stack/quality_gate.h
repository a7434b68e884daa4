#pragma once
// Keeps bad frames out of a stack: clouds, dew, wind shake, a bumped tripod, the focus
// drifting. A frame is judged against the session's recent good frames, so that a night whose
// seeing slowly changes is followed, and a sudden change is caught.

#include "model/frame_quality.h"

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace nightloom {

struct QualityLimits {
    double fwhm_factor = 1.5;        // of the running median FWHM
    double star_fraction = 0.5;      // of the reference's star count
    double background_factor = 2.0;  // of the running median sky level
    double transparency = 0.6;       // of the reference's starlight; 0: never
};

class QualityGate {
public:
    // The running medians follow this many of the newest accepted frames.
    static constexpr std::size_t HISTORY = 30;
    // Star counts are compared only when the reference has at least this many: a handful of
    // stars comes and goes with the noise.
    static constexpr int MIN_REFERENCE_STARS = 12;
    // A sky rise within this many times the sky noise is no cloud, whatever the factor says:
    // a calibrated sky sits near zero, where any factor is met by the noise alone.
    static constexpr double BACKGROUND_NOISE_MARGIN = 5.0;
    // Stars this stretched out (the short axis 0.6 of the long one) ran during the exposure:
    // wind, a bumped mount, the tracking. Round stars of a good frame stay under 0.5.
    static constexpr double TRAILED_ECCENTRICITY = 0.8;
    // A frame that could not be aligned at all: its stars, measured with a star's window, are
    // pieces of long trails, and show less of their length.
    static constexpr double TRAILED_UNALIGNED_ECCENTRICITY = 0.5;
    // On another night, the starlight and star count of this many of its first good frames are
    // what its frames are judged by: more than one, so that a cloud in the first does not set it.
    static constexpr std::size_t NIGHT_START_FRAMES = 5;

    // "its stars are trailed (eccentricity 0.97): ...", for a frame whose stars are.
    static QString trailed_reason(double eccentricity);

    // Why the frame should be kept out, in English with its figures; nothing when it is good.
    std::optional<QString> judge(const FrameQuality& frame, const QualityLimits& limits) const;
    // Why the reference, while still alone in its stack, looks bad next to a good frame that
    // follows it; nothing when it looks good.
    std::optional<QString> judge_reference(const FrameQuality& frame, const QualityLimits& limits) const;

    void note_reference(const FrameQuality& reference);
    void note_accepted(const FrameQuality& frame);

    // A stack taken up on another night: its sky, seeing, haze and star count are not the first
    // night's, and are learnt afresh from its own first good frames.
    void begin_night();
    // The frame's transparency against the reference becomes the figure it is judged by: on
    // another night, against that night's first good frames (the first of them its own baseline),
    // which transparency_baseline then tells.
    void relate_transparency(FrameQuality& frame) const;
    // What another night's frames are judged against once its first good frames are all in:
    // their starlight against the reference's (nothing when none could be measured) and their
    // star count. Nothing before, and in a stack of one night.
    struct NightBaseline {
        std::optional<double> starlight;
        double star_count = 0;
    };
    std::optional<NightBaseline> night_baseline() const;

    // What the gate has seen, for a stack saved and taken up again.
    struct Memory {
        std::optional<FrameQuality> reference;
        std::deque<FrameQuality> history;
        // On another night, its first good frames (see begin_night); nothing in a stack of one night.
        std::optional<std::vector<FrameQuality>> night;
    };
    Memory memory() const { return {_reference, _history, _night}; }
    void restore(Memory memory) {
        _reference = std::move(memory.reference);
        _history = std::move(memory.history);
        _night = std::move(memory.night);
    }

private:
    // A frame's starlight against another frame's, which the reason names.
    struct Transparency {
        std::optional<double> ratio;
        QString against;
    };
    // The star count a frame is expected to find again, and whose count it is ("the reference's %1").
    struct StarCount {
        std::optional<double> count;
        QString of;
    };
    std::optional<QString> _judge_against(const FrameQuality& frame, std::optional<double> median_fwhm,
                                          std::optional<double> median_background, double sky_noise,
                                          StarCount expected_stars, Transparency transparency,
                                          const QualityLimits& limits) const;

    std::optional<FrameQuality> _reference;
    std::deque<FrameQuality> _history;
    std::optional<std::vector<FrameQuality>> _night;
};

}  // namespace nightloom
