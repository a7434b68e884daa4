#include "filter_combination.h"

#include "core/config.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/statistics.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

// Enough samples for steady quantiles at any frame size, few enough to cost nothing beside
// the per-pixel work.
constexpr std::size_t LEVEL_SAMPLES = 1 << 16;
constexpr std::size_t SAMPLE_RUN = 16;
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

// How one filter's stack maps onto the combined scale: its sky at the combined sky level, its
// bright level the combined span above. A palette's missing filter has no pixels and lies at
// the sky level.
struct ScaledSource {
    const FilterStack* stack = nullptr;
    float gain = 1;
    float offset = static_cast<float>(COMBINED_SKY_LEVEL);
    double noise = 0;  // of its sky, on the combined scale
};

ScaledSource scaled_source(const FilterStack& stack) {
    const FilterLevels levels = filter_levels(stack);
    const double range = levels.bright - levels.sky;
    const double gain = range > 1e-6 * std::max(1.0, std::abs(levels.sky)) ? COMBINED_SPAN / range : 1.0;
    return {&stack, static_cast<float>(gain), static_cast<float>(COMBINED_SKY_LEVEL - levels.sky * gain),
            levels.noise * gain};
}

// One row of the source on the combined scale; pixels no frame covered, or without a value, at
// the sky level, and nothing below zero.
void scale_row(const ScaledSource& source, int row, float* out, int columns) {
    constexpr auto sky = static_cast<float>(COMBINED_SKY_LEVEL);
    if (!source.stack) {
        std::fill(out, out + columns, sky);
        return;
    }
    const float* pixels = source.stack->pixels.ptr<float>(row);
    const std::uint16_t* counts = source.stack->counts.empty() ? nullptr : source.stack->counts.ptr<std::uint16_t>(row);
    const float gain = source.gain;
    const float offset = source.offset;
    int x = 0;
#if CV_SIMD
    constexpr int lanes = cv::v_float32::nlanes;
    const cv::v_float32 v_gain = cv::vx_setall_f32(gain), v_offset = cv::vx_setall_f32(offset),
                        v_sky = cv::vx_setall_f32(sky), v_zero = cv::vx_setzero_f32(),
                        v_infinity = cv::vx_setall_f32(std::numeric_limits<float>::infinity());
    const cv::v_uint32 v_no_frame = cv::vx_setzero_u32();
    for (; x + lanes <= columns; x += lanes) {
        const cv::v_float32 value = cv::vx_load(pixels + x) * v_gain + v_offset;
        cv::v_float32 known = cv::v_abs(value) < v_infinity;  // false for NaN
        if (counts) known = known & cv::v_reinterpret_as_f32(cv::vx_load_expand(counts + x) != v_no_frame);
        cv::v_store(out + x, cv::v_select(known, cv::v_max(value, v_zero), v_sky));
    }
#endif
    for (; x < columns; ++x) {
        const float value = pixels[x] * gain + offset;
        const bool known = std::isfinite(value) && (!counts || counts[x] > 0);
        out[x] = known ? std::max(value, 0.0f) : sky;
    }
}

// The luminance filter's brightness with the colour filters' chroma: in the sky-free linear
// space, each colour's share of their mean scales the new luminance, so that a colour keeps its
// saturation however bright the luminance makes it. Where the colours' mean is within the
// softening (a few times its noise) of the sky, the shares fade into grey in step with it,
// instead of tinting the sky's noise at random; the shares always average 1, so the luminance
// stays the picture's brightness.
void luminance_row(const std::array<const float*, 3>& colour, const float* luminance, float softening,
                   const std::array<float*, 3>& out, int columns) {
    constexpr auto sky = static_cast<float>(COMBINED_SKY_LEVEL);
    int x = 0;
#if CV_SIMD
    constexpr int lanes = cv::v_float32::nlanes;
    const cv::v_float32 v_sky = cv::vx_setall_f32(sky), v_zero = cv::vx_setzero_f32(), v_one = cv::vx_setall_f32(1.0f),
                        v_third = cv::vx_setall_f32(1.0f / 3.0f), v_softening = cv::vx_setall_f32(softening);
    for (; x + lanes <= columns; x += lanes) {
        const cv::v_float32 r = cv::vx_load(colour[0] + x) - v_sky;
        const cv::v_float32 g = cv::vx_load(colour[1] + x) - v_sky;
        const cv::v_float32 b = cv::vx_load(colour[2] + x) - v_sky;
        const cv::v_float32 mean = (r + g + b) * v_third;
        const cv::v_float32 divisor = cv::v_max(mean, v_softening);
        const cv::v_float32 grey = v_one - mean / divisor;
        const cv::v_float32 light = cv::vx_load(luminance + x) - v_sky;
        cv::v_store(out[0] + x, cv::v_max(v_sky + light * (r / divisor + grey), v_zero));
        cv::v_store(out[1] + x, cv::v_max(v_sky + light * (g / divisor + grey), v_zero));
        cv::v_store(out[2] + x, cv::v_max(v_sky + light * (b / divisor + grey), v_zero));
    }
#endif
    for (; x < columns; ++x) {
        const float r = colour[0][x] - sky;
        const float g = colour[1][x] - sky;
        const float b = colour[2][x] - sky;
        const float mean = (r + g + b) * (1.0f / 3.0f);
        const float divisor = std::max(mean, softening);
        const float grey = 1.0f - mean / divisor;
        const float light = luminance[x] - sky;
        out[0][x] = std::max(sky + light * (r / divisor + grey), 0.0f);
        out[1][x] = std::max(sky + light * (g / divisor + grey), 0.0f);
        out[2][x] = std::max(sky + light * (b / divisor + grey), 0.0f);
    }
}

// How many times the noise of the colours' mean a colour must stand above the sky to show.
constexpr double CHROMA_SOFTENING_NOISE = 3.0;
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
    CV_Assert(stack.counts.empty() || stack.counts.isContinuous());
    const std::size_t total = stack.pixels.total();
    // Short runs of neighbours, spread evenly: each run is read in one or two cache lines, where
    // single pixels as far apart would cost a line each.
    const std::size_t step = std::max<std::size_t>(SAMPLE_RUN, total / LEVEL_SAMPLES * SAMPLE_RUN);
    const auto* pixels = stack.pixels.ptr<float>();
    const auto* counts = stack.counts.empty() ? nullptr : stack.counts.ptr<std::uint16_t>();
    std::vector<float> samples;
    samples.reserve((total / step + 1) * SAMPLE_RUN);
    for (std::size_t start = 0; start < total; start += step)
        for (std::size_t i = start; i < std::min(total, start + SAMPLE_RUN); ++i)
            if ((!counts || counts[i] > 0) && std::isfinite(pixels[i])) samples.push_back(pixels[i]);
    if (samples.empty()) return {};
    FilterLevels levels;
    levels.bright = quantile_of(samples, BRIGHT_QUANTILE);
    levels.sky = median_of(samples);
    levels.noise = sigma_from_deviations(samples, levels.sky);
    return levels;
}

cv::Mat combine_filter_stacks(const FilterStacks& stacks, const PaletteChannels& channels) {
    CV_Assert(!stacks.empty());
    const cv::Size size = stacks.front().pixels.size();
    // Each filter scaled once, however many channels it makes.
    std::vector<ScaledSource> sources;
    std::map<QString, std::size_t> source_of;
    const auto source_index = [&](const QString& filter) {
        if (const auto known = source_of.find(filter); known != source_of.end()) return known->second;
        const auto stack = std::find_if(stacks.begin(), stacks.end(),
                                        [&](const FilterStack& candidate) { return candidate.filter == filter; });
        sources.push_back({stack == stacks.end() ? nullptr : &*stack});
        return source_of.emplace(filter, sources.size() - 1).first->second;
    };
    std::array<std::size_t, 3> colour{};
    for (std::size_t k = 0; k < 3; ++k) colour[k] = source_index(channels.colour[k]);
    const std::optional<std::size_t> luminance =
        channels.luminance ? std::optional(source_index(*channels.luminance)) : std::nullopt;
    cv::parallel_for_(cv::Range(0, static_cast<int>(sources.size())), [&](const cv::Range& range) {
        for (int s = range.start; s < range.end; ++s) {
            ScaledSource& source = sources[static_cast<std::size_t>(s)];
            if (source.stack) source = scaled_source(*source.stack);
        }
    });
    double mean_noise = 0;
    for (const std::size_t k : colour) mean_noise += sources[k].noise * sources[k].noise;
    mean_noise = std::sqrt(mean_noise) / 3.0;
    const auto softening = static_cast<float>(std::max(CHROMA_SOFTENING_NOISE * mean_noise, 1e-4 * COMBINED_SPAN));

    cv::Mat picture = arrays::make({3, size.height, size.width}, CV_32F);
    const int columns = size.width;
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        std::vector<float> scaled(sources.size() * static_cast<std::size_t>(columns));
        const auto row_of = [&](std::size_t source) {
            return scaled.data() + source * static_cast<std::size_t>(columns);
        };
        for (int y = rows.start; y < rows.end; ++y) {
            for (std::size_t s = 0; s < sources.size(); ++s) scale_row(sources[s], y, row_of(s), columns);
            std::array<float*, 3> out{};
            for (int k = 0; k < 3; ++k) out[static_cast<std::size_t>(k)] = picture.ptr<float>(k, y);
            if (luminance) {
                luminance_row({row_of(colour[0]), row_of(colour[1]), row_of(colour[2])}, row_of(*luminance), softening,
                              out, columns);
            } else {
                for (std::size_t k = 0; k < 3; ++k) std::copy_n(row_of(colour[k]), columns, out[k]);
            }
        }
    });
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
