/*
 * Builds one StackingSettings by value from the separate config getters, overwriting every default
 * the struct declares.
 */
#include "stacking_settings.h"

#include "core/config.h"

namespace nightloom {

StackingSettings StackingSettings::current() {
    StackingSettings settings;
    settings.minimum_match_count = config::get_minimum_match_count();
    settings.quality_gate = config::get_quality_gate();
    settings.quality_limits = {config::get_quality_fwhm_factor(), config::get_quality_star_fraction(),
                               config::get_quality_background_factor(), config::get_quality_transparency()};
    // Filled by position in the order OpticsDefaults declares; all three are doubles, so a swapped
    // pair would still compile.
    settings.optics = {config::get_pixel_size_um(), config::get_focal_length_mm(), config::get_pixel_scale_arcsec()};
    settings.stack_per_target = config::get_stack_per_target();
    return settings;
}

}  // namespace nightloom
