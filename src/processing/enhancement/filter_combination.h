#pragma once
// The colour picture of a session whose mono frames were taken through filters: each filter's
// stack scaled from its own statistics (sky at one level, its brightest light at another), so
// that a filter that lets little light through still shows, then laid into red, green and blue
// by a palette. The picture stays linear for the stages after it.

#include "model/filter_stacks.h"
#include "model/params.h"
#include "workers/pipeline.h"

#include <opencv2/core.hpp>

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace nightloom {

// "auto", "LRGB", "RGB", "HOO", "SHO": the first picks from the filters present.
const QStringList& filter_palette_choices();

// Which filter makes red, green and blue, and the brightness when one does (L in LRGB).
struct PaletteChannels {
    std::array<QString, 3> colour;
    std::optional<QString> luminance;
};

// The channels of a palette for the filters present: "auto" gives LRGB with L, R, G and B,
// RGB with R, G and B, SHO with SII, Ha and OIII, HOO with Ha and OIII, and otherwise grey from
// the first filter in the palettes' order. A palette's filter that is missing stays dark.
PaletteChannels palette_channels(const QString& palette, const QStringList& filters);

// Sky, scale and noise of a filter's stack, from a sample of the pixels some frame covered.
struct FilterLevels {
    double sky = 0;
    double bright = 1;  // a high quantile: a little of the brightest light lies above it
    double noise = 0;   // the sky's, as a Gaussian's standard deviation
};
FilterLevels filter_levels(const FilterStack& stack);

// The colour picture, 3 planes of rows by columns: every filter scaled so that its sky lies at
// SKY_LEVEL and its bright level SPAN above it; a missing filter's colour at the sky level.
// With a luminance filter, the picture's brightness above the sky is the luminance's and each
// colour's share of it the colour filters', so that colours stay as saturated as without it.
cv::Mat combine_filter_stacks(const FilterStacks& stacks, const PaletteChannels& channels);

inline constexpr double COMBINED_SKY_LEVEL = 2000;
inline constexpr double COMBINED_SPAN = 20000;

class FilterCombination : public ImageProcessor {
public:
    struct Parameters {
        // One of filter_palette_choices(); its default from the settings.
        std::shared_ptr<ListParameter> palette;
        ParameterList all() const { return {palette}; }
    };

    FilterCombination();
    const Parameters& parameters() const { return _parameters; }

    // A stack result that carries stacks per filter becomes their colour picture (a record of
    // its own, telling the stacks without their pixels); any other passes untouched.
    ImagePtr process_image(const QueueItem& item) override;

private:
    const Parameters _parameters;
};

}  // namespace nightloom
