/*
 * Gathers the program's configuration into one IntakeSettings copy. The values are matched to the
 * struct's fields by position, so both lists must keep the same order.
 */
#include "intake_settings.h"

#include "core/config.h"

namespace nightloom {

IntakeSettings IntakeSettings::current() {
    return {config::get_hot_pixel_remover(), config::get_use_master_dark(),       config::get_master_dark_file_path(),
            config::get_use_master_flat(),   config::get_master_flat_file_path(), config::get_bayer_pattern(),
            config::get_calibration_library_path(), config::get_calibration_temperature_tolerance(),
            config::get_preserved_mem()};
}

}  // namespace nightloom
