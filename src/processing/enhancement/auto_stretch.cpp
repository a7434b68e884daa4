/*
 * Brightens a stack channel by channel: statistics of each plane become one stretch kernel per
 * plane, and the kernels are then applied row by row in parallel. The kernels can also be had on
 * their own, without any pixels being written. The parameters are read anew at each call, so a
 * change made in the panel counts from the next image on.
 */
#include "auto_stretch.h"

#include "core/log.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/statistics.h"
#include "processing/enhancement/stretch.h"

#include <algorithm>
#include <limits>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr double SIXTEEN_BITS_MAX_VALUE = 65535;
}  // namespace

std::vector<cv::Mat> channel_planes(const cv::Mat& data, ColourAxis axis) {
    // Checked before any plane is cut, so that the plane indices below fit the data.
    Image(data, axis).check_colour_axis();
    if (axis == ColourAxis::none) return {data};
    if (axis == ColourAxis::first) return {arrays::plane(data, 0), arrays::plane(data, 1), arrays::plane(data, 2)};
    throw ProcessingError(
        QStringLiteral("Expected a grey or a colour-first image, got %1").arg(arrays::shape_text(data)));
}

AutoStretch::AutoStretch()
    : _parameters{
          std::make_shared<SwitchParameter>(QStringLiteral("active"), I18n::TOOLTIP_STRETCH_ACTIVE(), true),
          std::make_shared<RangeParameter>(QStringLiteral("strength"), I18n::TOOLTIP_STRETCH_STRENGTH(), 0.18, 0, 1),
      } {}

void AutoStretch::log_parameters() const {
    static const NightloomLogAdapter log(LOGGER_NAME);
    for (const ParameterPtr& parameter : _parameters.all())
        log.debug(QStringLiteral("Autostretch param %1 = %2").arg(parameter->name, to_trace_text(parameter->value())));
}

std::optional<std::vector<StretchKernel>> AutoStretch::kernels(const std::vector<cv::Mat>& planes) const {
    NL_TRACE(this, planes.size());
    log_parameters();
    if (!_parameters.active->flag()) return std::nullopt;

    // Rescaling the whole image onto 0 … 65535 and then normalising each channel by its own
    // maximum comes down to reading each channel as (x - global minimum) / (channel maximum -
    // global minimum): the global rescale cancels out, and both steps fold into the stretch.
    const std::vector<ChannelStatistics> statistics = channel_statistics(planes);
    // One zero point serves all channels, which keeps their offsets from each other. With minima
    // of 100, 120 and 90 it is 90; a channel whose maximum is 290 then reads a pixel of 190 as
    // (190 - 90) / (290 - 90) = 0.5. Channels without counted values have no say in it.
    double zero = std::numeric_limits<double>::infinity();
    for (const ChannelStatistics& channel : statistics)
        if (channel.range.count > 0) zero = std::min(zero, channel.range.minimum);
    // Slider values are not bound to their range; beyond 0 … 1 the transfer function has poles.
    const double strength = std::clamp(_parameters.strength->number(), 0.0, 1.0);
    std::vector<StretchKernel> stretches;
    stretches.reserve(statistics.size());
    for (const ChannelStatistics& channel : statistics)
        stretches.push_back(Stretch(strength).kernel(channel, zero, SIXTEEN_BITS_MAX_VALUE));
    return stretches;
}

ImagePtr AutoStretch::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    // Returns a copy even when off, so that later stages can change the result without touching
    // the stack.
    if (!_parameters.active->flag()) {
        log_parameters();
        return image->clone();
    }
    cv::Mat source = image->data;
    // A float32 stack is read in place; for other types convertTo allocates new memory, so the
    // given image keeps its pixels.
    if (source.depth() != CV_32F) image->data.convertTo(source, CV_32F);
    const std::vector<cv::Mat> planes = channel_planes(source, image->colour_axis);
    const std::optional<std::vector<StretchKernel>> stretches = kernels(planes);
    // The panel may switch the stage off after the check above; kernels then gives nothing, and
    // the outcome is the same plain copy.
    if (!stretches) return image->clone();

    static const NightloomLogAdapter log(LOGGER_NAME);
    log.debug(QStringLiteral("Performing Autostretch..."));
    // The stretched pixels are the copy: nothing of the stack is copied beforehand.
    ImagePtr result = image->clone(true);
    result->data = arrays::make(arrays::shape(source), CV_32F);
    const std::vector<cv::Mat> stretched = channel_planes(result->data, result->colour_axis);
    for (std::size_t k = 0; k < planes.size(); ++k) {
        const cv::Mat& in = planes[k];
        // Only a header is copied here: it views result->data, so the rows written below land in
        // the result.
        cv::Mat out = stretched[k];
        cv::parallel_for_(cv::Range(0, in.rows), [&](const cv::Range& rows) {
            for (int r = rows.start; r < rows.end; ++r)
                (*stretches)[k].apply(in.ptr<float>(r), out.ptr<float>(r), in.cols);
        });
    }
    log.debug(QStringLiteral("Autostretch Done"));
    return _trace.result(result);
}

}  // namespace nightloom
