#include "filter_combination.h"

#include "core/config.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "model/statistics.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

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

// L+RGB: the luminance filter's brightness with the colour filters' chroma. In the sky-free
// linear space, each colour's share of their mean scales the new luminance, so that a colour
// keeps its saturation however bright the luminance makes it; the shares always average 1, so
// the luminance stays the picture's brightness. The shares come from the colours averaged over
// small blocks, as the eye reads colour coarser than detail: that quiets their noise, so that
// faint nebulae keep their colour. Where even then the colours' mean is within the softening (a
// few times its noise) of the sky, the shares fade into grey in step with it, instead of
// tinting the sky's noise at random.
constexpr int CHROMA_BLOCK = 4;
// How many times the noise of the colours' mean, over a block, a colour must stand above the
// sky to show in full.
constexpr double CHROMA_SOFTENING_NOISE = 3.0;

// The colour sources on the combined scale, each averaged over blocks of CHROMA_BLOCK pixels
// a side (fewer at the right and bottom edges).
std::array<cv::Mat, 3> block_colours(const std::vector<ScaledSource>& sources, const std::array<std::size_t, 3>& colour,
                                     cv::Size size) {
    const cv::Size blocks((size.width + CHROMA_BLOCK - 1) / CHROMA_BLOCK,
                          (size.height + CHROMA_BLOCK - 1) / CHROMA_BLOCK);
    std::array<cv::Mat, 3> averaged;
    for (cv::Mat& plane : averaged) plane = cv::Mat::zeros(blocks, CV_32F);
    cv::parallel_for_(cv::Range(0, blocks.height), [&](const cv::Range& block_rows) {
        std::vector<float> row(static_cast<std::size_t>(size.width));
        for (int by = block_rows.start; by < block_rows.end; ++by) {
            const int first = by * CHROMA_BLOCK;
            const int last = std::min(size.height, first + CHROMA_BLOCK);
            for (std::size_t k = 0; k < 3; ++k) {
                float* sums = averaged[k].ptr<float>(by);
                for (int y = first; y < last; ++y) {
                    scale_row(sources[colour[k]], y, row.data(), size.width);
                    for (int x = 0; x < size.width; ++x) sums[x / CHROMA_BLOCK] += row[static_cast<std::size_t>(x)];
                }
                for (int bx = 0; bx < blocks.width; ++bx) {
                    const int width = std::min(size.width, (bx + 1) * CHROMA_BLOCK) - bx * CHROMA_BLOCK;
                    sums[bx] /= static_cast<float>(width * (last - first));
                }
            }
        }
    });
    return averaged;
}

// The colours, in place, become their shares of their mean.
void colour_shares(std::array<cv::Mat, 3>& colours, float softening) {
    constexpr auto sky = static_cast<float>(COMBINED_SKY_LEVEL);
    for (int y = 0; y < colours[0].rows; ++y) {
        float* r = colours[0].ptr<float>(y);
        float* g = colours[1].ptr<float>(y);
        float* b = colours[2].ptr<float>(y);
        for (int x = 0; x < colours[0].cols; ++x) {
            // Light below the sky level has no colour to keep: a darker patch of sky than the
            // median stays grey.
            const float red = std::max(r[x] - sky, 0.0f);
            const float green = std::max(g[x] - sky, 0.0f);
            const float blue = std::max(b[x] - sky, 0.0f);
            const float mean = (red + green + blue) * (1.0f / 3.0f);
            const float divisor = std::max(mean, softening);
            const float grey = 1.0f - mean / divisor;
            r[x] = red / divisor + grey;
            g[x] = green / divisor + grey;
            b[x] = blue / divisor + grey;
        }
    }
}

// One row of the picture, in place: from each colour's share to the luminance's light above the
// sky times that share. Below the sky, where the luminance has only noise or a darker patch of
// sky, it stays grey: a share there would only tint that darkness.
void lit_row(const float* luminance, const std::array<float*, 3>& row, int columns) {
    constexpr auto sky = static_cast<float>(COMBINED_SKY_LEVEL);
    for (float* plane : row) {
        int x = 0;
#if CV_SIMD
        constexpr int lanes = cv::v_float32::nlanes;
        const cv::v_float32 v_sky = cv::vx_setall_f32(sky), v_zero = cv::vx_setzero_f32(),
                            v_one = cv::vx_setall_f32(1.0f);
        for (; x + lanes <= columns; x += lanes) {
            const cv::v_float32 light = cv::vx_load(luminance + x) - v_sky;
            const cv::v_float32 share = cv::v_select(light > v_zero, cv::vx_load(plane + x), v_one);
            cv::v_store(plane + x, cv::v_max(v_sky + light * share, v_zero));
        }
#endif
        for (; x < columns; ++x) {
            const float light = luminance[x] - sky;
            plane[x] = std::max(sky + light * (light > 0 ? plane[x] : 1.0f), 0.0f);
        }
    }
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
    cv::Mat picture = arrays::make({3, size.height, size.width}, CV_32F);
    const int columns = size.width;
    if (!luminance) {
        cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y)
                for (std::size_t k = 0; k < 3; ++k)
                    scale_row(sources[colour[k]], y, picture.ptr<float>(static_cast<int>(k), y), columns);
        });
        return picture;
    }
    double mean_noise = 0;
    for (const std::size_t k : colour) mean_noise += sources[k].noise * sources[k].noise;
    mean_noise = std::sqrt(mean_noise) / 3.0 / CHROMA_BLOCK;
    const auto softening = static_cast<float>(std::max(CHROMA_SOFTENING_NOISE * mean_noise, 1e-4 * COMBINED_SPAN));
    std::array<cv::Mat, 3> shares = block_colours(sources, colour, size);
    colour_shares(shares, softening);
    for (int k = 0; k < 3; ++k) {
        cv::Mat plane = arrays::plane(picture, k);
        cv::resize(shares[static_cast<std::size_t>(k)], plane, size, 0, 0, cv::INTER_LINEAR);
    }
    cv::parallel_for_(cv::Range(0, size.height), [&](const cv::Range& rows) {
        std::vector<float> light(static_cast<std::size_t>(columns));
        for (int y = rows.start; y < rows.end; ++y) {
            scale_row(sources[*luminance], y, light.data(), columns);
            lit_row(light.data(), {picture.ptr<float>(0, y), picture.ptr<float>(1, y), picture.ptr<float>(2, y)},
                    columns);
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
