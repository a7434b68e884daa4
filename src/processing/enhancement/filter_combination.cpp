#include "filter_combination.h"

#include "core/config.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/statistics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

// Enough samples for steady quantiles at any frame size, few enough to cost nothing beside
// the per-pixel work.
constexpr std::size_t LEVEL_SAMPLES = 1 << 18;
// The bright level: the light of the brightest stars and nebula cores, above almost all sky.
constexpr double BRIGHT_QUANTILE = 0.999;

bool has(const QStringList& filters, const char* filter) { return filters.contains(QLatin1String(filter)); }

QString first_in_order(const QStringList& filters) {
    const auto first = std::min_element(filters.begin(), filters.end(), filter_before);
    return first == filters.end() ? QString() : *first;
}

// The palette "auto" stands for with these filters; empty for grey from one filter.
QString automatic_palette(const QStringList& filters) {
    const bool rgb = has(filters, "R") && has(filters, "G") && has(filters, "B");
    if (rgb) return has(filters, "L") ? QStringLiteral("LRGB") : QStringLiteral("RGB");
    if (has(filters, "SII") && has(filters, "Ha") && has(filters, "OIII")) return QStringLiteral("SHO");
    if (has(filters, "Ha") && has(filters, "OIII")) return QStringLiteral("HOO");
    return {};
}

// The stack scaled so that its sky lies at the combined sky level and its bright level the
// combined span above; uncovered pixels at the sky level.
cv::Mat scaled_plane(const FilterStack& stack) {
    const FilterLevels levels = filter_levels(stack);
    const double range = levels.bright - levels.sky;
    const double gain = range > 1e-6 * std::max(1.0, std::abs(levels.sky)) ? COMBINED_SPAN / range : 1.0;
    cv::Mat scaled;
    stack.pixels.convertTo(scaled, CV_32F, gain, COMBINED_SKY_LEVEL - levels.sky * gain);
    cv::patchNaNs(scaled, COMBINED_SKY_LEVEL);
    if (!stack.counts.empty()) scaled.setTo(COMBINED_SKY_LEVEL, stack.counts == 0);
    return cv::max(scaled, 0.0);
}
}  // namespace

const QStringList& filter_palette_choices() {
    static const QStringList choices{QStringLiteral("auto"), QStringLiteral("LRGB"), QStringLiteral("RGB"),
                                     QStringLiteral("HOO"), QStringLiteral("SHO")};
    return choices;
}

PaletteChannels palette_channels(const QString& palette, const QStringList& filters) {
    const QString chosen = palette == QLatin1String("auto") ? automatic_palette(filters) : palette;
    if (chosen == QLatin1String("LRGB"))
        return {{QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")},
                has(filters, "L") ? std::optional<QString>(QStringLiteral("L")) : std::nullopt};
    if (chosen == QLatin1String("RGB")) return {{QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B")}, {}};
    if (chosen == QLatin1String("HOO"))
        return {{QStringLiteral("Ha"), QStringLiteral("OIII"), QStringLiteral("OIII")}, {}};
    if (chosen == QLatin1String("SHO"))
        return {{QStringLiteral("SII"), QStringLiteral("Ha"), QStringLiteral("OIII")}, {}};
    const QString grey = first_in_order(filters);
    return {{grey, grey, grey}, {}};
}

FilterLevels filter_levels(const FilterStack& stack) {
    CV_Assert(stack.pixels.type() == CV_32F && stack.pixels.isContinuous());
    const std::size_t total = stack.pixels.total();
    const std::size_t step = std::max<std::size_t>(1, total / LEVEL_SAMPLES);
    const auto* pixels = stack.pixels.ptr<float>();
    const auto* counts = stack.counts.empty() ? nullptr : stack.counts.ptr<std::uint16_t>();
    std::vector<float> samples;
    samples.reserve(total / step + 1);
    for (std::size_t i = 0; i < total; i += step)
        if ((!counts || counts[i] > 0) && std::isfinite(pixels[i])) samples.push_back(pixels[i]);
    if (samples.empty()) return {};
    FilterLevels levels;
    levels.sky = median_of(samples);
    levels.bright = quantile_of(samples, BRIGHT_QUANTILE);
    return levels;
}

cv::Mat combine_filter_stacks(const FilterStacks& stacks, const PaletteChannels& channels) {
    CV_Assert(!stacks.empty());
    const cv::Size size = stacks.front().pixels.size();
    std::map<QString, cv::Mat> scaled;
    const auto plane_of = [&](const QString& filter) -> cv::Mat {
        if (const auto known = scaled.find(filter); known != scaled.end()) return known->second;
        const auto stack = std::find_if(stacks.begin(), stacks.end(),
                                        [&](const FilterStack& candidate) { return candidate.filter == filter; });
        cv::Mat plane =
            stack == stacks.end() ? cv::Mat(size, CV_32F, cv::Scalar(COMBINED_SKY_LEVEL)) : scaled_plane(*stack);
        scaled.emplace(filter, plane);
        return plane;
    };
    cv::Mat picture = arrays::make({3, size.height, size.width}, CV_32F);
    std::array<cv::Mat, 3> colour;
    for (int k = 0; k < 3; ++k)
        colour[static_cast<std::size_t>(k)] = plane_of(channels.colour[static_cast<std::size_t>(k)]);
    if (channels.luminance) {
        // The brightness from the luminance filter, the colour from the three filters' shares
        // of their mean. Every scaled plane keeps its sky well above zero, so the shares stay
        // steady where only the sky's noise is.
        const cv::Mat luminance = plane_of(*channels.luminance);
        cv::Mat mean = (colour[0] + colour[1] + colour[2]) / 3.0;
        mean = cv::max(mean, 1.0);
        for (int k = 0; k < 3; ++k) {
            cv::Mat out = arrays::plane(picture, k);
            cv::divide(colour[static_cast<std::size_t>(k)].mul(luminance), mean, out);
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            cv::Mat out = arrays::plane(picture, k);
            colour[static_cast<std::size_t>(k)].copyTo(out);
        }
    }
    return picture;
}

FilterCombination::FilterCombination()
    : _parameters{std::make_shared<ListParameter>(QStringLiteral("palette"), I18n::TOOLTIP_FILTER_PALETTE(),
                                                  config::get_filter_palette(), filter_palette_choices())} {}

ImagePtr FilterCombination::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image || !image->filter_stacks || image->filter_stacks->empty()) return image;
    const FilterStacks& stacks = *image->filter_stacks;
    QStringList filters;
    for (const FilterStack& stack : stacks) filters << stack.filter;
    const ParameterValue value = _parameters.palette->value();
    const QString* palette = std::get_if<QString>(&value);
    ImagePtr picture = image->clone(true);
    picture->data =
        combine_filter_stacks(stacks, palette_channels(palette ? *palette : QStringLiteral("auto"), filters));
    picture->colour_axis = ColourAxis::first;
    picture->filter_stacks = std::make_shared<const FilterStacks>(without_pixels(stacks));
    return picture;
}

}  // namespace nightloom
