/*
 * Whoever expands NIGHTLOOM_SETTINGS passes a macro of six arguments, and each row becomes
 * whatever that macro writes. setting_table() expands it into SettingInfo rows, where the
 * different kind types are reduced to texts, an optional range and a function pointer, so that one
 * loop can treat them alike. find_setting() leads from a key in a file to its row, and the row's
 * mistake function judges the value. The sample file walks the same rows in order, which is why
 * the rows of one section must stay together in the list.
 */
#pragma once
// Every setting, declared once: its key, its kind (with the default and the values it accepts),
// the section of the guide and the sample file it belongs to, the getter and setter that
// config.h declares, and the help the sample settings file shows above it. The getters and
// setters, the warnings for unusable values and the sample file are all made from this list;
// adding a setting is one line here, its two declarations in config.h and its row in the
// guide's settings page (a test holds the page to this list).

#include "setting_kinds.h"

#include <optional>
#include <utility>
#include <vector>

// X(key, kind, section, getter, setter, help)
#define NIGHTLOOM_SETTINGS(X)                                                                                      \
    X(scan_folder_path, Path("~/astro/incoming"), folders, get_scan_folder_path, set_scan_folder_path,             \
      "Where the capture program writes its frames (FITS, camera RAW, JPEG, PNG, TIFF). It must exist.")           \
    X(work_folder_path, Path("~/astro/stacks"), folders, get_work_folder_path, set_work_folder_path,               \
      "Where the stacked images are saved: stack_image.jpg after every frame, and stack_image_final-<date>.jpg "   \
      "with stack_linear_final-<date>.fits when a session stops. It must not be the scan folder or inside it.")    \
    X(web_folder_path, Path("~/astro/web"), folders, get_web_folder_path, set_web_folder_path,                     \
      "What the web server serves: its viewer page, web_image.jpg and data.json are written there. It may be the " \
      "work folder itself.")                                                                                       \
    X(www_dedicated_folder, Flag(false), folders, get_www_use_dedicated_folder, set_www_use_dedicated_folder,      \
      "For the preferences window: 1 when the web folder is a folder of its own, 0 when it is the work folder.")   \
    X(profile, WholeNumber(0, 0, 1, false, "visual photo"), session, get_profile, set_profile,                     \
      "0: visual profile, each frame shown as fast as possible (electronically assisted astronomy); 1: photo "     \
      "profile, the quality of the stack first (sigma clipping). Applies at the next start.")                      \
    X(alignment_minimum_match_count, WholeNumber(25, 1, 1000, true), session, get_minimum_match_count,             \
      set_minimum_match_count, "Fewest matching stars for a frame to be aligned and stacked.")                     \
    X(save_on_stop, Flag(true), session, get_save_on_stop, set_save_on_stop,                                       \
      "1: write the final images when a session stops (also on SIGINT, SIGTERM or SIGHUP).")                       \
    X(save_linear_fits, Flag(true), session, get_save_linear_fits, set_save_linear_fits,                           \
      "1: write the linear stack as a 32-bit float FITS file beside the final image.")                             \
    X(autosave_every_frames, WholeNumber(10, 0, 100000), session, get_autosave_every_frames,                       \
      set_autosave_every_frames,                                                                                   \
      "Save the session's stack in the work folder's session folder every this many frames, and at a stop, so "    \
      "that it can be continued after a crash (0: only at a stop).")                                               \
    X(stack_per_target, Flag(true), session, get_stack_per_target, set_stack_per_target,                           \
      "1: a frame of another target (its OBJECT header, or a pointing beyond the field) starts a new stack; the "  \
      "stack before is saved in a folder of the work folder named after its target.")                              \
    X(save_extracted_fits, Flag(false), session, get_save_extracted_fits, set_save_extracted_fits,                 \
      "1: also write the linear stack with its sky background removed, while extraction is on.")                   \
    X(image_save_format, SaveFormat(), session, get_image_save_format, set_image_save_format,                      \
      "Format of the stacked images: jpg, png or tiff.")                                                           \
    X(quality_gate, ProfileFlag(), quality, get_quality_gate, set_quality_gate,                                    \
      "The quality gate keeps bad frames out of the stack (also switched in the Frames panel). Empty: as the "     \
      "profile has it (on in both); 1 on, 0 off.")                                                                 \
    X(quality_fwhm_factor, Decimal(1.5, 1, 10), quality, get_quality_fwhm_factor, set_quality_fwhm_factor,         \
      "A frame is kept out when its stars' FWHM exceeds this many times the night's running median.")              \
    X(quality_star_fraction, Decimal(0.5, 0, 1), quality, get_quality_star_fraction, set_quality_star_fraction,    \
      "A frame is kept out when it shows fewer than this share of the reference frame's stars (0: never).")        \
    X(quality_background_factor, Decimal(2, 1, 100), quality, get_quality_background_factor,                       \
      set_quality_background_factor,                                                                               \
      "A frame is kept out when its sky rises above this many times the running median (clouds lit by a town, "    \
      "dawn).")                                                                                                    \
    X(quality_transparency, Decimal(0.6, 0, 1), quality, get_quality_transparency, set_quality_transparency,       \
      "A frame is kept out when its stars give less than this share of their light in the reference frame "        \
      "(clouds, haze, dew; 0: never).")                                                                            \
    X(pixel_size_um, Decimal(0, 0, 100), quality, get_pixel_size_um, set_pixel_size_um,                            \
      "Pixel size (micrometres) for star sizes in arcseconds when the frames do not tell it (the FITS header "     \
      "XPIXSZ often does); 0: unknown.")                                                                           \
    X(focal_length_mm, Decimal(0, 0, 100000), quality, get_focal_length_mm, set_focal_length_mm,                   \
      "Focal length (millimetres), with any reducer or Barlow lens, for the same purpose (the FITS header "        \
      "FOCALLEN often tells it); 0: unknown.")                                                                     \
    X(plate_solving, Flag(true), quality, get_plate_solving, set_plate_solving,                                   \
      "1: find where the telescope points and name the catalogued objects in the stack, when astrometric index "   \
      "files are installed (the astrometry-data-tycho2 packages).")                                                \
    X(index_folder, Path("~/.local/share/nightloom/astrometry"), quality, get_index_folder_path,                   \
      set_index_folder_path,                                                                                       \
      "A folder of astrometric index files searched besides /usr/share/astrometry, for the deeper series narrow "  \
      "fields need. Empty: ~/.local/share/nightloom/astrometry.")                                                  \
    X(solve_time_limit, Decimal(20, 1, 600), quality, get_solve_time_limit, set_solve_time_limit,                  \
      "Seconds a plate solve may search before it gives up.")                                                      \
    X(pixel_scale_arcsec, Decimal(0, 0, 10000), quality, get_pixel_scale_arcsec, set_pixel_scale_arcsec,           \
      "Arcseconds per pixel, for the plate solve when neither the frames nor pixel_size_um and focal_length_mm "   \
      "tell it; 0: unknown (every scale is searched).")                                                            \
    X(use_hot_pixel_remover, Flag(false), calibration, get_hot_pixel_remover, set_hot_pixel_remover,               \
      "1: remove hot pixels from every frame.")                                                                    \
    X(use_master_dark, Flag(false, true), calibration, get_use_master_dark, set_use_master_dark,                   \
      "1: subtract the master dark from every frame.")                                                             \
    X(master_dark_file_path, Path("~/astro/masters/dark.fits"), calibration, get_master_dark_file_path,            \
      set_master_dark_file_path, "The master dark: an image file of the same size as the frames.")                 \
    X(use_master_flat, Flag(false, true), calibration, get_use_master_flat, set_use_master_flat,                   \
      "1: divide every frame by the master flat.")                                                                 \
    X(master_flat_file_path, Path("~/astro/masters/flat.fits"), calibration, get_master_flat_file_path,            \
      set_master_flat_file_path, "The master flat: an image file of the same size as the frames.")                 \
    X(calibration_library_path, Path("~/astro/masters"), calibration, get_calibration_library_path,              \
      set_calibration_library_path,                                                                                \
      "A folder of master darks, flats and biases: each frame is calibrated by the masters there that fit it "     \
      "(size, pattern, binning, gain, exposure, temperature, filter), unless a master file above is in use.")      \
    X(calibration_kappa, Decimal(3, 1, 10), calibration, get_calibration_kappa, set_calibration_kappa,             \
      "Masters are a mean of their frames leaving out values beyond this many standard deviations.")              \
    X(calibration_temperature_tolerance, Decimal(2, 0, 50), calibration, get_calibration_temperature_tolerance,    \
      set_calibration_temperature_tolerance,                                                                       \
      "Largest difference of sensor temperature (degrees) between a frame and the master dark chosen for it.")     \
    X(bayer_pattern, Choice("AUTO GRBG RGGB GBRG BGGR", "colour frames cannot be debayered until it is mended"),   \
      calibration, get_bayer_pattern, set_bayer_pattern,                                                           \
      "Colour-filter pattern of the camera's sensor: AUTO (from the file), GRBG, RGGB, GBRG, BGGR.")               \
    X(background_extraction, Flag(true), calibration, get_background_extraction, set_background_extraction,       \
      "1: remove the sky's gradient and colour cast before the autostretch (the processing panel's starting "      \
      "value).")                                                                                                   \
    X(background_degree, WholeNumber(2, 1, 4), calibration, get_background_degree, set_background_degree,          \
      "Degree of the surface fitted to the sky: 1 (a plain slope) to 4 (vignetting).")                             \
    X(neutral_sky, Flag(true), calibration, get_neutral_sky, set_neutral_sky,                                      \
      "1: balance the colours so that the sky background comes out grey, before the red, green and blue levels "  \
      "(the processing panel's starting value).")                                                                  \
    X(filter_palette, Choice("auto LRGB RGB HOO SHO", "the palette is picked from the filters present"),          \
      calibration, get_filter_palette, set_filter_palette,                                                         \
      "How the stacks of mono frames taken through filters make one colour picture: auto (from the filters "       \
      "present), LRGB, RGB, HOO (red Ha, green and blue OIII) or SHO (red SII, green Ha, blue OIII).")             \
    X(www_server_port, Port(), server, get_www_server_port_number, set_www_server_port_number,                     \
      "Port of the built-in web server (browsers open http://<this computer>:<port>/). A number from 1024 to "     \
      "65535 that no other program uses.")                                                                         \
    X(remote_control, Flag(true), server, get_remote_control, set_remote_control,                                  \
      "1: a phone paired through the QR code may command the session; 0: every browser only watches.")             \
    X(preserved_mem, WholeNumber(1, 0, 3), program, get_preserved_mem, set_preserved_mem,                          \
      "Memory kept free for the rest of the system while frames are read: 0 (least) to 3 (most).")                 \
    X(lang, Choice("sys en fr ru", "the window is shown in English"), program, get_lang, set_lang,                 \
      "Language: sys (the system's), en, fr, ru. Applies at the next start.")                                      \
    X(log_level, LogLevel(), program, is_debug_log_on, set_debug_log,                                              \
      "DEBUG for a detailed log (to report a problem), else INFO. Applies at the next start.")                     \
    X(send_stats, Flag(false), program, get_send_stats_active, set_send_stats_active,                              \
      "1: send one anonymous datagram (version, machine type, system name) at each start.")                        \
    X(window_geometry, Geometry(), window, get_window_geometry, set_window_geometry,                               \
      "Position and size of the main window: x,y,width,height. Remembered when the window closes.")                \
    X(window_maximized, Flag(false), window, get_window_maximized, set_window_maximized,                           \
      "1: the window opens maximised.")                                                                            \
    X(full_screen, Flag(false), window, get_full_screen_active, set_full_screen_active,                            \
      "1: the window opens full screen.")                                                                          \
    X(night_mode, Flag(false), window, get_night_mode_active, set_night_mode_active, "1: night mode, dark red.")   \
    X(night_red_image, Flag(false), window, get_night_red_image, set_night_red_image,                              \
      "1: in night mode, the stack too is shown in shades of red; 0 keeps its colours.")                           \
    X(show_annotations, Flag(true), window, get_show_annotations, set_show_annotations,                            \
      "1: the catalogued objects of a solved field are named on the stack; 0 keeps it clean.")

namespace nightloom::config {

// The settings' groups, in the order the guide and the sample file show them.
enum class SettingSection { folders, session, quality, calibration, server, program, window };

// A setting as the warnings and the documents see it, whatever its kind.
struct SettingInfo {
    // The first argument of the row, turned into text letter for letter, so the spelling in the
    // list is the spelling users must type. It has to be unique: find_setting() stops at the first
    // match, and a second row of the same key would never be reached through it, though the sample
    // file would show both. After a rename, a file with the old key gets the unknown-key warning,
    // with the new name suggested only when it is close enough, and no nearer key is found.
    QString key;
    // The sample file compares this with the section of the row before and writes a heading
    // whenever it changes. The step from www_dedicated_folder to profile, for instance, ends
    // Folders and opens "Session and stacking". A window row placed among the session rows would
    // put a Window heading there and then a second session heading after it. A new section needs
    // an enumerator and also a case in section_title(), which otherwise returns an empty title.
    SettingSection section;
    // One string, joined by the compiler from the adjacent literals of the row, so a space is
    // needed where one piece ends and the next begins. The sample file wraps it anew at spaces,
    // and the line ends in the list have no effect there. It must not hold a newline: the wrapping
    // splits at spaces only, and the text after the newline would land in the file without its
    // leading "#". It should end as a full sentence, because a "Default:" sentence may follow.
    QString help;
    // The kind's default value passed through text_of_value(), computed once when the table is
    // built. The sample file sets it against example and spells it out in the help only when the
    // two differ. For kinds other than Path both come from the same expression, so the extra
    // sentence can appear only for paths. An empty text is a valid default, and is then written as
    // "Default: empty." instead of leaving a gap.
    QString default_text;
    // The sample file writes it as a live "key = example" line, not as a comment, so someone who
    // copies the file unchanged sets this value, even for a path whose default is something else.
    // When it is empty, the line ends right after the equals sign. A new kind that needs an
    // example unlike its default must be given its own branch in example_of(), which otherwise
    // falls back on the default's text.
    QString example;  // what the sample file shows: the default, or a path to fill in
    // Supplied by the kind's own values() when the table is built, so a change to what a kind
    // accepts has to be made in the kind and not here. It is a text to show and decides nothing:
    // setting_mistakes() judges a value by calling mistake, and keeping this text in step with
    // that check is up to the kind.
    QString values;
    // Filled for the kinds WholeNumber and Decimal, from their low and high; whole-number limits
    // are widened to double so that one type serves both. For background_degree, whose help says 1
    // to 4, it holds 1.0 and 4.0. Other kinds leave it empty, which means that no range is given
    // here, not that every number will do. range_of() compares exact types, so a new numeric kind,
    // even one derived from these two, stays without a range until it is named there.
    std::optional<std::pair<double, double>> range;  // lowest and highest, for numbers
    Mistake (*mistake)(const QString& text);
};

// In the order of the list above.
const std::vector<SettingInfo>& setting_table();
// Returns null for a key that is not in the list, and callers must test for that before they read
// the row, as setting_mistakes() does. Otherwise the pointer leads into the table itself, which is
// constant and lives until the program ends: it may be kept, and must not be deleted. The rows are
// searched one after another, which suits a short list read at start-up; code that asks often for
// the same key should keep the pointer.
const SettingInfo* find_setting(const QString& key);

// The section's heading in the guide and the sample file.
QString section_title(SettingSection section);

}  // namespace nightloom::config
