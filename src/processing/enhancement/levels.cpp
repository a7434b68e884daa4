/*
 * Turns the four user parameters into a per-value curve and runs it over an image in place. The
 * order is fixed: curve() settles the midtones exponent and the clip from the parameters,
 * rescale_from() adds the offset and scale from the extremes of the whole image, and then apply()
 * changes the rows in parallel. Since the extremes are found by adjusted() and the pixels are
 * changed by apply(), both must do the same arithmetic in the same order, or the results would
 * miss the ends of 0 … 65535.
 */
#include "levels.h"

#include "core/log.h"
#include "core/text_forms.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/statistics.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr double SIXTEEN_BITS_MAX_VALUE = 65535;
// Stand-in for a midtones level of 0 or less, whose curve would not exist.
constexpr double LOWEST_MIDTONES_LEVEL = 0.1;

}  // namespace

// The braces fill Parameters by position, so the order must stay that of the struct: black and
// white have the same type, and swapping them would still compile. The defaults given here also
// decide when curve() has nothing to do.
Levels::Levels()
    : _parameters{
          std::make_shared<SwitchParameter>(QStringLiteral("active"), I18n::TOOLTIP_LEVELS_ACTIVE(), true),
          std::make_shared<RangeParameter>(QStringLiteral("black"), I18n::TOOLTIP_BLACK_LEVEL(), 0LL, 0, 65535),
          std::make_shared<RangeParameter>(QStringLiteral("mids"), I18n::TOOLTIP_MIDTONES_LEVEL(), 1LL, 0, 2),
          std::make_shared<RangeParameter>(QStringLiteral("white"), I18n::TOOLTIP_WHITE_LEVEL(), 65535LL, 0, 65535),
      } {}

// Until rescale_from() is called, the offset is 0 and the scale 1, so apply() does the curve and
// the clip alone.
LevelsCurve::LevelsCurve(bool midtones, double exponent, double low_clip, double high_clip)
    : _midtones(midtones), _exponent(exponent), _low_clip(low_clip), _high_clip(high_clip) {}

// v -> 65535 * (v / 65535)^exponent, odd around 0, then clipped.
double LevelsCurve::adjusted(double v) const {
    if (_midtones) {
        const double magnitude = SIXTEEN_BITS_MAX_VALUE * std::pow(std::fabs(v) / SIXTEEN_BITS_MAX_VALUE, _exponent);
        v = v < 0 ? -magnitude : magnitude;
    }
    // The upper bound is applied last. With black at 50000 and white at 20000 each number comes
    // out as 20000, so the extremes coincide and the image turns black.
    return std::min(std::max(v, _low_clip), _high_clip);
}

void LevelsCurve::rescale_from(const ValueRange& range) {
    // The curve and the clip never change the order of values, so the extremes after them are
    // the adjusted extremes before them: no pass over the pixels is needed to find them.
    const double low = range.count ? adjusted(range.minimum) : 0;
    const double high = range.count ? adjusted(range.maximum) : 0;
    // Written as a negation so that a NaN extreme also counts as having no range, as does an empty
    // one, where both are 0.
    _black = !(high > low);
    _low = low;
    // With black 1000 and white 50000 on data from 0 to 65535, the scale is 65535 / 49000, and a
    // value of 25500 becomes 24500 * 65535 / 49000 = 32767.5.
    _scale = _black ? 0 : SIXTEEN_BITS_MAX_VALUE / (high - low);
}

void LevelsCurve::apply(float* p, int n, cv::Mat& magnitudes) const {
    if (_black) {
        std::fill(p, p + n, 0.f);
        return;
    }
    if (_midtones) {
        // The power of a whole row at once takes OpenCV's vectorised path; it wants
        // non-negative bases, and the sign is put back below.
        const cv::Mat row(1, n, CV_32F, p);
        // The absolute values go to the scratch matrix, not back into p, because the loop below
        // still reads the signs from p.
        cv::absdiff(row, cv::Scalar::all(0), magnitudes);
        magnitudes *= 1 / SIXTEEN_BITS_MAX_VALUE;
        cv::pow(magnitudes, _exponent, magnitudes);
    }
    const float* m = _midtones ? magnitudes.ptr<float>() : nullptr;
    for (int i = 0; i < n; ++i) {
        double v = p[i];
        if (_midtones) v = std::copysign(SIXTEEN_BITS_MAX_VALUE * m[i], v);
        // The clip follows the curve, as in adjusted(), so black and white are levels of the
        // curved values, not of the incoming ones.
        v = std::min(std::max(v, _low_clip), _high_clip);
        p[i] = static_cast<float>((v - _low) * _scale);
    }
}

std::optional<LevelsCurve> Levels::curve() const {
    NL_TRACE(this);
    static const NightloomLogAdapter log(LOGGER_NAME);
    for (const ParameterPtr& parameter : _parameters.all())
        log.debug(QStringLiteral("Levels param %1 = %2").arg(parameter->name, to_trace_text(parameter->value())));
    if (!_parameters.active->flag()) return std::nullopt;

    const ProcessingParameter& black = *_parameters.black;
    const ProcessingParameter& mids = *_parameters.midtones;
    const ProcessingParameter& white = *_parameters.white;
    const bool do_midtones = !mids.is_default();
    // Moving one end turns on both clips: with white at 60000 and black still at 0, negative
    // values are cut to 0 as well.
    const bool do_black_and_white = !black.is_default() || !white.is_default();
    log.debug(QStringLiteral("Levels : do midtones adjustments : %1").arg(text_of(do_midtones)));
    log.debug(QStringLiteral("Levels : do black and white adjustments : %1").arg(text_of(do_black_and_white)));
    if (!do_midtones && !do_black_and_white) return std::nullopt;
    // A level of 0.5 gives the exponent 2, which takes 32767.5 down to 16383.75; a level of 2
    // gives 0.5 and brightens. A level of 0 is read as 0.1, hence exponent 10.
    const double level = mids.number();
    // Unset steps act as the identity: an unbounded clip and the exponent 1.
    return LevelsCurve(do_midtones, 1 / (level <= 0 ? LOWEST_MIDTONES_LEVEL : level),
                       do_black_and_white ? black.number() : -HUGE_VAL, do_black_and_white ? white.number() : HUGE_VAL);
}

ImagePtr Levels::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return nullptr;
    std::optional<LevelsCurve> levels = curve();
    if (!levels) return image;

    static const NightloomLogAdapter log(LOGGER_NAME);
    // Must come before the rows are taken: a change of depth gives the image a new buffer, and the
    // loop has to write into the one that is returned.
    if (image->data.depth() != CV_32F) image->data.convertTo(image->data, CV_32F);
    cv::Mat rows = arrays::as_rows(image->data);
    // One range for the whole image, found before any row is changed, so that all rows and
    // channels share the same offset and scale.
    levels->rescale_from(finite_range(image->data));
    if (levels->midtones()) log.debug(QStringLiteral("Performing midtones adjustments..."));
    if (levels->clips()) log.debug(QStringLiteral("Performing black / white level adjustments..."));
    cv::parallel_for_(cv::Range(0, rows.rows), [&](const cv::Range& range_of_rows) {
        // One scratch matrix per range of rows: reused from row to row, but not shared between
        // threads.
        cv::Mat magnitudes;
        for (int r = range_of_rows.start; r < range_of_rows.end; ++r)
            levels->apply(rows.ptr<float>(r), rows.cols, magnitudes);
    });
    if (levels->midtones()) log.debug(QStringLiteral("Midtones level adjustments Done"));
    if (levels->clips()) log.debug(QStringLiteral("Black / white level adjustments Done"));
    return _trace.result(image);
}

}  // namespace nightloom
