#pragma once
// The user's settings: one INI file in the home folder, read once at start-up, written on
// request. Setters change only the store in memory; save() writes the file.
// Every get and set is indivisible: one lock guards the store.

#include "errors.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace nightloom {

class CouldNotSaveConfig : public NightloomException {
public:
    using NightloomException::NightloomException;
};

// An unparsable settings file; what() describes the problem and where it is.
class ConfigParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace config {

QString settings_file_path();  // ~/.nightloom.cfg
QString log_file_path();       // ~/nightloom.log

// Reads the file, sets up logging, tidies and dumps the store. Gives true on a first run
// (no settings file). Throws ConfigParseError; the file is then left as it was.
// The desktop program logs to the console and to the log file, which it empties. A command-line
// tool logs to the error output only (its results stay alone on the standard output) and
// leaves the log file of a desktop session that may be running alone.
// Mistakes in the file (unknown keys, unusable values) are logged as warnings by a tool; the
// desktop program takes them with take_setting_mistakes to show them in its window.
bool setup(bool command_line_tool = false);
QStringList take_setting_mistakes();

// Writes the store to the settings file; throws CouldNotSaveConfig (memory keeps the values).
void save();
// From now on save() writes this file instead, leaving the user's settings file untouched
// (the demonstration runs on the user's settings with folders of its own).
void redirect_saves_to(const QString& path);

QString get_scan_folder_path();
QString get_work_folder_path();
QString get_web_folder_path();
bool get_www_use_dedicated_folder();
bool is_debug_log_on();
int get_www_server_port_number();
bool get_remote_control();
std::array<int, 4> get_window_geometry();
bool get_window_maximized();
QString get_image_save_format();
bool get_full_screen_active();
int get_minimum_match_count();
bool get_use_master_dark();
bool get_use_master_flat();
QString get_master_dark_file_path();
QString get_master_flat_file_path();
QString get_calibration_library_path();
double get_calibration_kappa();
double get_calibration_temperature_tolerance();
bool get_hot_pixel_remover();
QString get_lang();
QString get_bayer_pattern();
bool get_night_mode_active();
// Whether night mode also shows the stack in shades of red.
bool get_night_red_image();
// Whether a solved field's catalogued objects are named on the stack (the window's and the pages').
bool get_show_annotations();
bool get_save_on_stop();
// Whether the linear stack is also written as a 32-bit float FITS (final save and on demand).
bool get_save_linear_fits();
int get_autosave_every_frames();
bool get_stack_per_target();
// Whether the sky gradient is removed from the stack before the autostretch, and the degree
// (1 … 4) of the surface fitted to the sky: the processing panel's starting values.
bool get_background_extraction();
int get_background_degree();
// Whether the colour balance first makes the sky background grey: the panel's starting value.
bool get_neutral_sky();
// How the stacks per filter make the colour picture: auto, LRGB, RGB, HOO or SHO; the panel's
// starting value.
QString get_filter_palette();
// Whether the linear stack is also written with its background removed, beside the linear one.
bool get_save_extracted_fits();
// The quality gate as the settings file has it: nothing when the running profile decides
// (on in both profiles).
std::optional<bool> get_quality_gate();
// A frame is kept out of the stack when its stars' FWHM exceeds this many times the session's
// running median, when it shows fewer than this fraction of the reference's stars, or when its
// sky rises above this many times the running median.
double get_quality_fwhm_factor();
double get_quality_star_fraction();
double get_quality_background_factor();
double get_quality_transparency();
// The camera's pixel size (micrometres) and the focal length (millimetres) for star sizes in
// arcseconds when the frames do not tell them; 0 when unknown.
double get_pixel_size_um();
double get_focal_length_mm();
// Plate solving: on or off, the user's folder of index files (empty: the default one), the
// seconds a solve may take, and the pixel scale (arcseconds) when nothing else tells it (0).
bool get_plate_solving();
QString get_index_folder_path();
double get_solve_time_limit();
double get_pixel_scale_arcsec();
int get_profile();
int get_preserved_mem();
bool get_send_stats_active();

void set_scan_folder_path(const QString& path);
void set_work_folder_path(const QString& path);
void set_web_folder_path(const QString& path);
void set_www_use_dedicated_folder(bool use_dedicated_folder);
void set_debug_log(bool debug);
void set_www_server_port_number(int port);
void set_remote_control(bool on);
void set_window_geometry(int x, int y, int width, int height);
void set_window_geometry(const std::array<int, 4>& geometry);
void set_window_maximized(bool maximized);
void set_image_save_format(const QString& format);
void set_full_screen_active(bool active);
void set_minimum_match_count(int count);
void set_use_master_dark(bool use);
void set_use_master_flat(bool use);
void set_master_dark_file_path(const QString& path);
void set_master_flat_file_path(const QString& path);
void set_calibration_library_path(const QString& path);
void set_calibration_kappa(double kappa);
void set_calibration_temperature_tolerance(double degrees);
void set_hot_pixel_remover(bool use);
void set_lang(const QString& lang);
void set_bayer_pattern(const QString& pattern);
void set_night_mode_active(bool active);
void set_night_red_image(bool red);
void set_show_annotations(bool show);
void set_save_on_stop(bool save);
void set_save_linear_fits(bool save);
void set_autosave_every_frames(int frames);
void set_stack_per_target(bool per_target);
void set_background_extraction(bool active);
void set_background_degree(int degree);
void set_neutral_sky(bool active);
void set_filter_palette(const QString& palette);
void set_save_extracted_fits(bool save);
// Nothing: the running profile decides.
void set_quality_gate(std::optional<bool> active);
void set_quality_fwhm_factor(double factor);
void set_quality_star_fraction(double fraction);
void set_quality_background_factor(double factor);
void set_quality_transparency(double share);
void set_pixel_size_um(double size);
void set_focal_length_mm(double length);
void set_plate_solving(bool solve);
void set_index_folder_path(const QString& path);
void set_solve_time_limit(double seconds);
void set_pixel_scale_arcsec(double scale);
void set_profile(int profile);
void set_preserved_mem(int index);
void set_send_stats_active(bool send);

// The save format code ("jpg", "png", "tiff") that a stored format means, case and blanks
// ignored and "jpeg" and "tif" accepted; nothing when it names no format we write.
std::optional<QString> normalized_image_save_format(const QString& format);

// Text stored under a key of section "main", empty when absent (for tests and tools).
QString stored_text(const QString& key);
// Forgets every stored value (a fresh store, as before setup).
void reset_store();

}  // namespace config
}  // namespace nightloom
