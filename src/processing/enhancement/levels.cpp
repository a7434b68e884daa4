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

// v -> 65535 * (v / 65535)^(1 / level), odd around 0.
struct MidtonesCurve {
    double exponent;
    double apply(double v) const {
        const double magnitude = SIXTEEN_BITS_MAX_VALUE * std::pow(std::fabs(v) / SIXTEEN_BITS_MAX_VALUE, exponent);
        return v < 0 ? -magnitude : magnitude;
    }
};
}  // namespace

Levels::Levels()
    : _parameters{
          std::make_shared<SwitchParameter>(QStringLiteral("active"), I18n::TOOLTIP_LEVELS_ACTIVE(), true),
          std::make_shared<RangeParameter>(QStringLiteral("black"), I18n::TOOLTIP_BLACK_LEVEL(), 0LL, 0, 65535),
          std::make_shared<RangeParameter>(QStringLiteral("mids"), I18n::TOOLTIP_MIDTONES_LEVEL(), 1LL, 0, 2),
          std::make_shared<RangeParameter>(QStringLiteral("white"), I18n::TOOLTIP_WHITE_LEVEL(), 65535LL, 0, 65535),
      } {}

ImagePtr Levels::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return nullptr;
    static const NightloomLogAdapter log(LOGGER_NAME);
    for (const ParameterPtr& parameter : _parameters.all())
        log.debug(QStringLiteral("Levels param %1 = %2").arg(parameter->name, to_trace_text(parameter->value())));
    if (!_parameters.active->flag()) return image;

    const ProcessingParameter& black = *_parameters.black;
    const ProcessingParameter& mids = *_parameters.midtones;
    const ProcessingParameter& white = *_parameters.white;
    const bool do_midtones = !mids.is_default();
    const bool do_black_and_white = !black.is_default() || !white.is_default();
    log.debug(QStringLiteral("Levels : do midtones adjustments : %1").arg(text_of(do_midtones)));
    log.debug(QStringLiteral("Levels : do black and white adjustments : %1").arg(text_of(do_black_and_white)));
    if (!do_midtones && !do_black_and_white) return image;

    if (image->data.depth() != CV_32F) image->data.convertTo(image->data, CV_32F);
    cv::Mat rows = arrays::as_rows(image->data);
    const double level = mids.number();
    const MidtonesCurve curve{1 / (level <= 0 ? LOWEST_MIDTONES_LEVEL : level)};
    // Unset steps act as the identity: an unbounded clip and the exponent 1.
    const double low_clip = do_black_and_white ? black.number() : -HUGE_VAL;
    const double high_clip = do_black_and_white ? white.number() : HUGE_VAL;
    const auto adjusted = [&](double v) {
        if (do_midtones) v = curve.apply(v);
        return std::min(std::max(v, low_clip), high_clip);
    };

    // The curve and the clip never change the order of values, so the extremes after them are
    // the adjusted extremes before them, and the three steps make one pass over the pixels.
    const ValueRange range = finite_range(image->data);
    const double low = range.count ? adjusted(range.minimum) : 0;
    const double high = range.count ? adjusted(range.maximum) : 0;
    if (!(high > low)) {
        image->data.setTo(0);
        return image;
    }
    if (do_midtones) log.debug(QStringLiteral("Performing midtones adjustments..."));
    if (do_black_and_white) log.debug(QStringLiteral("Performing black / white level adjustments..."));
    const double scale = SIXTEEN_BITS_MAX_VALUE / (high - low);
    cv::parallel_for_(cv::Range(0, rows.rows), [&](const cv::Range& range_of_rows) {
        cv::Mat magnitudes;
        for (int r = range_of_rows.start; r < range_of_rows.end; ++r) {
            float* p = rows.ptr<float>(r);
            const cv::Mat row(1, rows.cols, CV_32F, p);
            if (do_midtones) {
                // The power of a whole row at once takes OpenCV's vectorised path; it wants
                // non-negative bases, and the sign is put back below.
                cv::absdiff(row, cv::Scalar::all(0), magnitudes);
                magnitudes *= 1 / SIXTEEN_BITS_MAX_VALUE;
                cv::pow(magnitudes, curve.exponent, magnitudes);
            }
            const float* m = do_midtones ? magnitudes.ptr<float>() : nullptr;
            for (int i = 0; i < rows.cols; ++i) {
                double v = p[i];
                if (do_midtones) v = std::copysign(SIXTEEN_BITS_MAX_VALUE * m[i], v);
                v = std::min(std::max(v, low_clip), high_clip);
                p[i] = static_cast<float>((v - low) * scale);
            }
        }
    });
    if (do_midtones) log.debug(QStringLiteral("Midtones level adjustments Done"));
    if (do_black_and_white) log.debug(QStringLiteral("Black / white level adjustments Done"));
    return _trace.result(image);
}

}  // namespace nightloom
