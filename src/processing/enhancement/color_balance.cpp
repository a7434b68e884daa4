/*
 * Rebalances the colours of a three-plane image in place. The parameters become a plan of gains
 * and saturation, or no plan when nothing would change. The steps then build on each other:
 * neutral-sky gains, measured on a sample of the untouched planes, are multiplied into the plan, a
 * histogram of the gained luminance yields the saturation threshold, and a last pass over the rows
 * changes the pixels. This order matters, because the threshold is only valid for the gains it was
 * counted with. Rows are handled in parallel, with the plan left unchanged while they run.
 */
#include "color_balance.h"

#include "core/config.h"
#include "core/log.h"
#include "core/trace.h"
#include "model/labels.h"
#include "processing/display/crunching.h"
#include "processing/enhancement/auto_stretch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>

#include <opencv2/core/hal/intrin.hpp>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr float SIXTEEN_BITS_MAX_VALUE = 65535;
// Stand-in for a gain of 0 or less, which would erase the channel.
constexpr double LOWEST_GAIN = 0.1;
// A sky darker than this in a channel (on 0 … 65535) is black, not coloured: no gain can make
// it grey, and trying would only blow up that channel's noise.
constexpr double DARKEST_BALANCED_SKY = 1;
// Caps the correction where one channel's sky is far darker than the others: skies of 1, 1 and 100
// average 34, so the first two would be multiplied by 34 but get 10.
constexpr double HIGHEST_NEUTRAL_GAIN = 10;
// The sky's levels are medians, which a sample of this many pixels gives to a fraction of the
// noise whatever the sensor's size.
constexpr int SKY_SAMPLE_SIZE = 1 << 17;

// Counting and reading the threshold share this one set of bins, so a bin's index and its edge
// always refer to the same luminance range.
const EqualBins& luminance_bins() {
    static const EqualBins bins(ColorBalance::HISTOGRAM_BIN_COUNT, 0, 65535);
    return bins;
}

// A gain or the saturation: 1 leaves the picture as it is.
std::shared_ptr<RangeParameter> factor(const char* name, const QString& description) {
    return std::make_shared<RangeParameter>(QLatin1String(name), description, 1LL, 0, 2);
}
}  // namespace

ColorBalance::ColorBalance()
    : _parameters{
          std::make_shared<SwitchParameter>(QStringLiteral("active"), I18n::TOOLTIP_RGB_ACTIVE(), true),
          factor("red", I18n::TOOLTIP_RED_LEVEL()),
          factor("green", I18n::TOOLTIP_GREEN_LEVEL()),
          factor("blue", I18n::TOOLTIP_BLUE_LEVEL()),
          factor("saturation", I18n::TOOLTIP_SATURATION_LEVEL()),
          std::make_shared<SwitchParameter>(QStringLiteral("neutral_sky"), I18n::TOOLTIP_NEUTRAL_SKY(),
                                            config::get_neutral_sky()),
      } {}

// Takes every step-th pixel, at the same positions in all three planes, so that entry i of each
// list belongs to one pixel. The planes must be float32, of equal size and without gaps between
// rows, since each is walked by a single running index.
ColourSample colour_sample(const std::vector<cv::Mat>& planes) {
    NL_TRACE(planes.size());
    const std::size_t pixels = planes[0].total();
    // The division rounds down, so the sample is never smaller than intended unless the image is:
    // 24,000,000 pixels give a step of 183 and 131,148 values. Below 131,072 pixels the step would
    // be 0, which the lower bound of 1 prevents, and every pixel is taken.
    const std::size_t step = std::max<std::size_t>(1, pixels / SKY_SAMPLE_SIZE);
    ColourSample sample;
    for (int k = 0; k < 3; ++k) {
        std::vector<float>& values = sample.values[k];
        values.reserve(pixels / step + 1);
        const float* plane = planes[k].ptr<float>();
        for (std::size_t i = 0; i < pixels; i += step) values.push_back(plane[i]);
    }
    return sample;
}

// Finds the median luminance, takes each channel's median over the pixels at or below it as the
// sky, and returns the gains that bring the three skies to their mean. Gains of 1 come back when
// no finite pixel exists or a channel's sky is too dark.
std::array<float, 3> ColorBalance::_neutral_sky_gains(const ColourSample& sample) {
    NL_TRACE(sample.values[0].size());
    // The sky is what the darker half of the pixels shows: stars and objects are brighter, and
    // however large a nebula, the sky still makes up most of that half.
    std::array<std::vector<float>, 3> finite;
    std::vector<float> luminance;
    const std::size_t count = sample.values[0].size();
    for (std::vector<float>& values : finite) values.reserve(count);
    luminance.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::array<float, 3> c{sample.values[0][i], sample.values[1][i], sample.values[2][i]};
        // One NaN or infinity makes the sum non-finite, so the pixel is dropped from all channels
        // at once. This keeps the three lists and the luminances aligned by index.
        if (!std::isfinite(c[0] + c[1] + c[2])) continue;
        for (int k = 0; k < 3; ++k) finite[k].push_back(c[k]);
        // The sum serves as well as the mean here, since the values are only compared with each
        // other.
        luminance.push_back(c[0] + c[1] + c[2]);
    }
    std::array<float, 3> gains{1, 1, 1};
    if (luminance.empty()) return gains;
    // Selection reorders its input, so it works on a copy: the original order is still needed to
    // match luminances with channel values.
    std::vector<float> sorted = luminance;
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const float sky_luminance = *middle;
    std::array<double, 3> sky{};
    // The three selections are independent and each as long as the first.
    cv::parallel_for_(cv::Range(0, 3), [&](const cv::Range& range) {
        std::vector<float> dark;
        for (int k = range.start; k < range.end; ++k) {
            // The comparison below includes equality, so at least the median pixel itself
            // qualifies and the list is never empty when its middle is read, even if all pixels
            // are equal.
            dark.clear();
            for (std::size_t i = 0; i < luminance.size(); ++i)
                if (luminance[i] <= sky_luminance) dark.push_back(finite[k][i]);
            const auto median = dark.begin() + static_cast<std::ptrdiff_t>(dark.size() / 2);
            std::nth_element(dark.begin(), median, dark.end());
            sky[k] = *median;
        }
    });
    for (int k = 0; k < 3; ++k)
        if (sky[k] < DARKEST_BALANCED_SKY) return gains;
    const double grey = (sky[0] + sky[1] + sky[2]) / 3;
    // Skies of 1200, 1000 and 800 have a mean of 1000 and get gains of about 0.83, 1 and 1.25.
    for (int k = 0; k < 3; ++k)
        gains[k] = static_cast<float>(std::clamp(grey / sky[k], 1 / HIGHEST_NEUTRAL_GAIN, HIGHEST_NEUTRAL_GAIN));
    return gains;
}

// Walks from the histogram's highest bin towards brighter ones for as long as the counts strictly
// fall, and returns the edge where that ends. Counts of 2, 9, 5, 3, 4 peak at bin 1 and stop
// falling at bin 4, so edge 4 is the result. Equal neighbours also end the walk, and a descent to
// the last bin gives the upper end of the range.
double ColorBalance::_saturation_threshold(const std::vector<int>& luminance_histogram) {
    NL_TRACE(luminance_histogram.size());
    const int bin_count = static_cast<int>(luminance_histogram.size());
    const int peak = static_cast<int>(std::max_element(luminance_histogram.begin(), luminance_histogram.end()) -
                                      luminance_histogram.begin());
    int end_of_descent = peak + 1;
    while (end_of_descent < bin_count && luminance_histogram[end_of_descent] < luminance_histogram[end_of_descent - 1])
        ++end_of_descent;
    return _trace.result(luminance_bins().edge(end_of_descent));
}

// Multiplies into the gains already set, so the user's settings act on top of the neutral sky. The
// sample must hold values without gains, and a second call would apply the correction twice.
void ColourBalancePlan::take_neutral_sky(const ColourSample& sample) {
    static const NightloomLogAdapter log(LOGGER_NAME);
    const std::array<float, 3> neutral = ColorBalance::_neutral_sky_gains(sample);
    log.debug(QStringLiteral("Neutral sky gains %1 %2 %3").arg(neutral[0]).arg(neutral[1]).arg(neutral[2]));
    for (int k = 0; k < 3; ++k) gains[k] *= neutral[k];
}

// Adds to the histogram without clearing it, so one can be filled row by row. The luminance is
// formed as in apply(), after the gains and before any clamping, which makes the threshold
// comparable with the values tested there.
void ColourBalancePlan::count_luminance(const float* red, const float* green, const float* blue, int n,
                                        std::vector<int>& histogram) const {
    for (int i = 0; i < n; ++i) {
        const float luminance = (gains[0] * red[i] + gains[1] * green[i] + gains[2] * blue[i]) / 3;
        const int bin = luminance_bins().index_of(luminance);
        if (bin >= 0) ++histogram[bin];
    }
}

// Applies gains, then saturation, then the limits 0 and 65535, overwriting the rows. Saturation
// scales each channel's distance from the luminance: 3000, 2000, 1000 at 1.5 become 3500, 2000,
// 500, with the mean still 2000.
void ColourBalancePlan::apply(float* red, float* green, float* blue, int n) const {
    const std::array<float*, 3> channel{red, green, blue};
    int i = 0;
#if CV_SIMD
    // The same operations in the same order as below, lane by lane: equal results. The
    // threshold as the least float at or above it, so that the float comparison decides as the
    // exact one does.
    float float_threshold = static_cast<float>(threshold);
    // The cast rounds to the nearest float and may land too low: 1000.00001 becomes 1000, and a
    // luminance of exactly 1000 would pass here but fail in the scalar loop. The next float up
    // restores agreement.
    if (static_cast<double>(float_threshold) < threshold)
        float_threshold = std::nextafter(float_threshold, std::numeric_limits<float>::infinity());
    const cv::v_float32 v_threshold = cv::vx_setall_f32(float_threshold), v_three = cv::vx_setall_f32(3.f),
                        v_saturation = cv::vx_setall_f32(saturation), v_zero = cv::vx_setzero_f32(),
                        v_top = cv::vx_setall_f32(SIXTEEN_BITS_MAX_VALUE);
    const cv::v_float32 v_gains[3] = {cv::vx_setall_f32(gains[0]), cv::vx_setall_f32(gains[1]),
                                      cv::vx_setall_f32(gains[2])};
    // Only full vectors are handled; i then stands at the first pixel left for the scalar loop.
    for (; i + cv::v_float32::nlanes <= n; i += cv::v_float32::nlanes) {
        cv::v_float32 c[3];
        for (int k = 0; k < 3; ++k) c[k] = v_gains[k] * cv::vx_load(channel[k] + i);
        if (saturate) {
            const cv::v_float32 luminance = (c[0] + c[1] + c[2]) / v_three;
            // A NaN luminance compares as false, so such a pixel keeps its gained values, as in
            // the scalar loop.
            const cv::v_float32 above = luminance >= v_threshold;
            for (cv::v_float32& value : c)
                value = cv::v_select(above, luminance + (value - luminance) * v_saturation, value);
        }
        for (int k = 0; k < 3; ++k) {
            // Selections rather than min and max, which would turn NaN into a bound.
            cv::v_float32 value = cv::v_select(c[k] < v_zero, v_zero, c[k]);
            value = cv::v_select(v_top < value, v_top, value);
            cv::v_store(channel[k] + i, value);
        }
    }
#endif
    // Finishes the pixels that do not fill a vector, or the whole row when there is no SIMD.
    for (; i < n; ++i) {
        std::array<float, 3> c{gains[0] * channel[0][i], gains[1] * channel[1][i], gains[2] * channel[2][i]};
        if (saturate) {
            const float luminance = (c[0] + c[1] + c[2]) / 3;
            if (static_cast<double>(luminance) >= threshold)
                for (float& value : c) value = luminance + (value - luminance) * saturation;
        }
        for (int k = 0; k < 3; ++k) channel[k][i] = std::clamp(c[k], 0.f, SIXTEEN_BITS_MAX_VALUE);
    }
}

// Turns the parameters into a plan that does not depend on an image. Neutral-sky gains and the
// threshold need pixels, so the caller has to add them before apply().
std::optional<ColourBalancePlan> ColorBalance::plan() const {
    NL_TRACE(this);
    static const NightloomLogAdapter log(LOGGER_NAME);
    for (const ParameterPtr& parameter : _parameters.all())
        log.debug(
            QStringLiteral("Color balance param %1 = %2").arg(parameter->name, to_trace_text(parameter->value())));
    if (!_parameters.active->flag()) return std::nullopt;

    ColourBalancePlan plan;
    bool changes = false;
    const std::array<const RangeParameter*, 3> gain_parameters{_parameters.red.get(), _parameters.green.get(),
                                                               _parameters.blue.get()};
    for (int k = 0; k < 3; ++k) {
        const ProcessingParameter& gain = *gain_parameters[k];
        if (gain.is_default()) continue;
        plan.gains[k] = static_cast<float>(gain.number() <= 0 ? LOWEST_GAIN : gain.number());
        changes = true;
    }
    plan.saturate = !_parameters.saturation->is_default();
    plan.saturation = static_cast<float>(_parameters.saturation->number());
    plan.neutral_sky = _parameters.neutral_sky->flag();
    // Neutral sky alone is reason enough for a plan, since its gains are not known until an image
    // is sampled.
    if (!changes && !plan.saturate && !plan.neutral_sky) return std::nullopt;
    return plan;
}

// Changes the image it is given and returns that same image; without a plan, or for an image
// without colour, it passes through untouched.
ImagePtr ColorBalance::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return nullptr;
    std::optional<ColourBalancePlan> balance = plan();
    if (!balance || !image->is_color()) return image;

    // Converts before the planes are taken, as everything after this reads and writes them as
    // float. Values keep their scale.
    if (image->data.depth() != CV_32F) image->data.convertTo(image->data, CV_32F);
    std::vector<cv::Mat> planes = channel_planes(image->data, image->colour_axis);
    const int rows = planes[0].rows;
    const int cols = planes[0].cols;
    // Has to come before the histogram, which is counted with the final gains.
    if (balance->neutral_sky) balance->take_neutral_sky(colour_sample(planes));

    // Raised saturation touches only the pixels above the background, found from the histogram
    // of the gained luminance: one counting pass before the pass that changes the pixels.
    if (balance->needs_threshold()) {
        std::vector<int> histogram(HISTOGRAM_BIN_COUNT, 0);
        std::mutex merge_mutex;
        cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
            // Each stripe of rows counts into its own histogram and takes the lock once to merge,
            // so threads neither race on the bins nor wait at every pixel.
            std::vector<int> local(HISTOGRAM_BIN_COUNT, 0);
            for (int r = range.start; r < range.end; ++r)
                balance->count_luminance(planes[0].ptr<float>(r), planes[1].ptr<float>(r), planes[2].ptr<float>(r),
                                         cols, local);
            std::lock_guard lock(merge_mutex);
            for (int b = 0; b < HISTOGRAM_BIN_COUNT; ++b) histogram[b] += local[b];
        });
        balance->threshold = _saturation_threshold(histogram);
    }

    // Each row is written by one thread only, and the plan is merely read, so no lock is needed.
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range& range) {
        for (int r = range.start; r < range.end; ++r)
            balance->apply(planes[0].ptr<float>(r), planes[1].ptr<float>(r), planes[2].ptr<float>(r), cols);
    });
    return _trace.result(image);
}

}  // namespace nightloom
