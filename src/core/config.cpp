#include "config.h"

#include "ini_file.h"
#include "log.h"
#include "setting_mistakes.h"
#include "text_forms.h"
#include "trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace nightloom::config {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.config";

const QString MAIN = QStringLiteral("main");
// A settings file holds a few dozen lines; anything near this size is not one, and reading
// it whole (or a device that never ends) would stall every start.
constexpr qint64 MAX_SETTINGS_FILE_BYTES = 4 * 1024 * 1024;
// Small enough for a 1366 × 768 laptop screen with its panel and the window's title bar.
const QString DEFAULT_GEOMETRY = QStringLiteral("40,40,1280,660");

// A default (and a setter's value) is a number or a text; a number never equals a text.
using Value = std::variant<long long, QString>;

struct Default {
    const char* key;
    Value value;
};

const std::array<Default, 34>& defaults() {
    static const std::array<Default, 34> table{{
        {"scan_folder_path", QString()},
        {"work_folder_path", QString()},
        {"web_folder_path", QString()},
        {"www_dedicated_folder", 0LL},
        {"log_level", QStringLiteral("INFO")},
        {"www_server_port", QStringLiteral("8000")},
        {"window_geometry", DEFAULT_GEOMETRY},
        {"window_maximized", 0LL},
        {"image_save_format", QStringLiteral("jpg")},
        {"full_screen", 0LL},
        {"alignment_minimum_match_count", 25LL},
        {"use_master_dark", 0LL},
        {"use_master_flat", 0LL},
        {"master_dark_file_path", QString()},
        {"master_flat_file_path", QString()},
        {"use_hot_pixel_remover", 0LL},
        {"lang", QStringLiteral("sys")},
        {"bayer_pattern", QStringLiteral("AUTO")},
        {"night_mode", 0LL},
        {"night_red_image", 0LL},
        {"save_on_stop", 1LL},
        {"profile", 0LL},
        {"preserved_mem", 1LL},
        {"send_stats", 0LL},
        {"save_linear_fits", 1LL},
        {"background_extraction", 0LL},
        {"background_degree", 2LL},
        {"save_extracted_fits", 0LL},
        {"quality_gate", QString()},
        {"quality_fwhm_factor", QStringLiteral("1.5")},
        {"quality_star_fraction", QStringLiteral("0.5")},
        {"quality_background_factor", QStringLiteral("2")},
        {"pixel_size_um", QStringLiteral("0")},
        {"focal_length_mm", QStringLiteral("0")},
    }};
    return table;
}

const Default* default_of(const QString& key) {
    for (const auto& entry : defaults())
        if (key == QLatin1String(entry.key)) return &entry;
    return nullptr;
}

QString text_of_value(const Value& value) {
    if (const auto* number = std::get_if<long long>(&value)) return QString::number(*number);
    return std::get<QString>(value);
}

struct Store {
    std::mutex mutex;
    IniDocument document;
    QString saves_path;  // empty: the settings file itself
    // What the settings file held when read or last written: a save that would write the
    // same bytes leaves the file alone.
    QString unchanged_path;
    QByteArray unchanged_bytes;
    QStringList mistakes;  // found by the desktop program's set-up, until taken
};

Store& store() {
    static Store instance;
    return instance;
}

IniSection& main_section_locked() {
    auto& document = store().document;
    if (IniSection* section = document.section(MAIN)) return *section;
    return document.add_section(MAIN);
}

// The stored text, or the default's text when absent.
QString get_text(const char* key) {
    std::lock_guard lock(store().mutex);
    if (const IniSection* section = store().document.section(MAIN))
        if (const QString* value = section->find(QLatin1String(key))) return *value;
    return text_of_value(default_of(QLatin1String(key))->value);
}

// A value is stored only when it differs from the current one (stored text or default).
void set_value(const char* key, const Value& value) {
    std::lock_guard lock(store().mutex);
    const QString name = QLatin1String(key);
    IniSection& section = main_section_locked();
    const QString* stored = section.find(name);
    const Value current = stored ? Value(*stored) : default_of(name)->value;
    if (value != current) section.set(name, text_of_value(value));
}

std::optional<long long> parse_int(const QString& text) {
    bool ok = false;
    const long long number = text.trimmed().toLongLong(&ok, 10);
    return ok ? std::optional(number) : std::nullopt;
}

// Numbers beyond the int range saturate, so that a range check still sees them as out of range.
int get_int(const char* key, int fallback) {
    const long long number = parse_int(get_text(key)).value_or(fallback);
    return static_cast<int>(
        std::clamp<long long>(number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A finite number, or the fallback.
double get_double(const char* key, double fallback) {
    bool ok = false;
    const double number = get_text(key).trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? number : fallback;
}

bool get_flag(const char* key, bool fallback) {
    const auto number = parse_int(get_text(key));
    return number ? *number == 1 : fallback;
}

Value flag(bool value) { return QString(value ? QStringLiteral("1") : QStringLiteral("0")); }

std::optional<std::array<int, 4>> parse_geometry(const QString& text) {
    const QStringList pieces = text.split(QLatin1Char(','));
    if (pieces.size() != 4) return std::nullopt;
    std::array<int, 4> geometry{};
    for (int i = 0; i < 4; ++i) {
        const auto number = parse_int(pieces[i]);
        if (!number) return std::nullopt;
        geometry[i] = static_cast<int>(*number);
    }
    return geometry;
}

void setup_logging(const NightloomLogAdapter& logger, bool command_line_tool) {
    spdlog::level::level_enum level = spdlog::level::info;
    level_from_name(get_text("log_level"), level);  // a level it does not know is reported with the other mistakes
    // A tool run beside the desktop program must not empty the session's log file.
    if (command_line_tool) {
        configure_console_logging(level);
        return;
    }
    // A log file that cannot be opened (read-only home, a folder of that name) costs the file,
    // never the program.
    if (const auto problem = configure_logging(level, log_file_path()))
        logger.warning(QStringLiteral("Cannot write the log file %1 (%2): logging to the console only")
                           .arg(log_file_path(), *problem));
}

QStringList known_keys() {
    QStringList keys;
    for (const auto& entry : defaults()) keys << QLatin1String(entry.key);
    return keys;
}

// Keys the program does not know stay in the store and the file, read by nobody.
std::vector<std::pair<QString, QString>> tidy_and_dump(const NightloomLogAdapter& logger) {
    std::lock_guard lock(store().mutex);
    if (!store().document.section(MAIN)) {
        logger.debug(QStringLiteral("adding main section to config"));
        store().document.add_section(MAIN);
    }
    std::vector<std::pair<QString, QString>> settings;
    const QString stars(75, QLatin1Char('*'));
    logger.debug(stars);
    logger.debug(QStringLiteral("User config file dump - START"));
    for (const IniEntry& entry : main_section_locked().entries()) {
        logger.debug(QStringLiteral("%1 : %2").arg(entry.key, -30).arg(entry.value));
        settings.emplace_back(entry.key, entry.value);
    }
    logger.debug(QStringLiteral("User config file dump - END"));
    logger.debug(stars);
    return settings;
}

// The file's bytes; refuses what cannot be a settings file before reading much of it.
QByteArray read_settings_file(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw ConfigParseError(QStringLiteral("'%1' is not a regular file: the settings must be a text file. "
                                              "Remove or rename it to start with default settings.")
                                   .arg(path)
                                   .toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigParseError(QStringLiteral("Cannot read '%1': %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.read(MAX_SETTINGS_FILE_BYTES + 1);
    if (bytes.size() > MAX_SETTINGS_FILE_BYTES)
        throw ConfigParseError(QStringLiteral("'%1' is larger than %2: a settings file holds a few dozen lines. "
                                              "Remove or rename it to start with default settings.")
                                   .arg(path, human_readable_byte_size(MAX_SETTINGS_FILE_BYTES))
                                   .toStdString());
    return bytes;
}

// "~" and "~/..." are the home folder, as in a shell.
QString with_home_expanded(const QString& path) {
    if (path == QLatin1String("~")) return QDir::homePath();
    if (path.startsWith(QLatin1String("~/"))) return QDir::homePath() + path.mid(1);
    return path;
}

}  // namespace

QString settings_file_path() { return QDir::homePath() + QStringLiteral("/.nightloom.cfg"); }
QString log_file_path() { return QDir::homePath() + QStringLiteral("/nightloom.log"); }

bool setup(bool command_line_tool) {
    const QString path = settings_file_path();
    const bool first_run = !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
    IniDocument document;
    if (!first_run) {
        try {
            document = IniDocument::parse(read_settings_file(path), path);
        } catch (const IniParseError& error) {
            throw ConfigParseError(error.what());
        }
    }
    {
        std::lock_guard lock(store().mutex);
        store().unchanged_path = path;
        store().unchanged_bytes = first_run ? QByteArray() : document.to_bytes();
        store().document = std::move(document);
    }
    const NightloomLogAdapter logger(LOGGER_NAME);
    setup_logging(logger, command_line_tool);
    const auto settings = tidy_and_dump(logger);
    // Tools run anywhere without settings, where this would only be noise on every call.
    if (first_run)
        logger.log(command_line_tool ? spdlog::level::debug : spdlog::level::info,
                   QStringLiteral("No settings file %1: default settings are used. Set the folders in the preferences, "
                                  "or write the file (a commented sample is nightloom.cfg.sample, in "
                                  "/usr/share/doc/nightloom/ once installed)")
                       .arg(path));
    const QStringList mistakes = setting_mistakes(settings, known_keys(), path);
    // A file of thousands of foreign keys must not bury the log.
    constexpr int MAX_MISTAKES_SHOWN = 20;
    QStringList shown = mistakes.mid(0, MAX_MISTAKES_SHOWN);
    if (mistakes.size() > MAX_MISTAKES_SHOWN)
        shown << QStringLiteral("%1 more settings in %2 are unknown or unusable")
                     .arg(mistakes.size() - MAX_MISTAKES_SHOWN)
                     .arg(path);
    // The desktop program shows them in its window, which logs them too.
    if (command_line_tool) {
        for (const QString& mistake : shown) logger.warning(mistake);
    } else {
        std::lock_guard lock(store().mutex);
        store().mistakes = shown;
    }
    return first_run;
}

void save() {
    NL_TRACE();
    QByteArray text;
    QString path;
    bool unchanged = false;
    {
        std::lock_guard lock(store().mutex);
        text = store().document.to_bytes();
        path = store().saves_path.isEmpty() ? settings_file_path() : store().saves_path;
        unchanged = path == store().unchanged_path && text == store().unchanged_bytes && QFileInfo::exists(path);
    }
    const NightloomLogAdapter logger(LOGGER_NAME);
    // Rewriting an unchanged file would only risk it (and wake whoever watches it).
    if (unchanged) {
        logger.debug(QStringLiteral("No setting changed: settings file not written"));
        return;
    }
    QSaveFile file(path);
    // A writable file in a folder we may not create files in is still saved.
    file.setDirectWriteFallback(true);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(text) >= 0 && file.commit();
    if (!written) {
        const QString reason = file.errorString();
        logger.error(QStringLiteral("Could not save settings : %1").arg(reason));
        throw CouldNotSaveConfig(QStringLiteral("Could not save settings"), reason);
    }
    {
        std::lock_guard lock(store().mutex);
        store().unchanged_path = path;
        store().unchanged_bytes = text;
    }
    logger.info(QStringLiteral("User configuration saved"));
}

std::optional<QString> normalized_image_save_format(const QString& format) {
    const QString name = format.trimmed().toLower();
    if (name == QLatin1String("jpg") || name == QLatin1String("jpeg")) return QStringLiteral("jpg");
    if (name == QLatin1String("png")) return QStringLiteral("png");
    if (name == QLatin1String("tiff") || name == QLatin1String("tif")) return QStringLiteral("tiff");
    return std::nullopt;
}

QStringList take_setting_mistakes() {
    std::lock_guard lock(store().mutex);
    return std::exchange(store().mistakes, {});
}

void redirect_saves_to(const QString& path) {
    std::lock_guard lock(store().mutex);
    store().saves_path = path;
}

QString stored_text(const QString& key) {
    std::lock_guard lock(store().mutex);
    if (const IniSection* section = store().document.section(MAIN))
        if (const QString* value = section->find(key)) return *value;
    return {};
}

void reset_store() {
    std::lock_guard lock(store().mutex);
    store().document = IniDocument();
    store().unchanged_path.clear();
    store().unchanged_bytes.clear();
}

QString get_scan_folder_path() { return with_home_expanded(get_text("scan_folder_path")); }
QString get_work_folder_path() { return with_home_expanded(get_text("work_folder_path")); }
QString get_web_folder_path() { return with_home_expanded(get_text("web_folder_path")); }
bool get_www_use_dedicated_folder() { return get_flag("www_dedicated_folder", false); }
bool is_debug_log_on() { return get_text("log_level") == QLatin1String("DEBUG"); }
int get_www_server_port_number() { return get_int("www_server_port", 8000); }
std::array<int, 4> get_window_geometry() {
    return parse_geometry(get_text("window_geometry")).value_or(*parse_geometry(DEFAULT_GEOMETRY));
}
bool get_window_maximized() { return get_flag("window_maximized", false); }
QString get_image_save_format() { return get_text("image_save_format"); }
bool get_full_screen_active() { return get_flag("full_screen", false); }
int get_minimum_match_count() { return get_int("alignment_minimum_match_count", 25); }
bool get_use_master_dark() { return get_text("use_master_dark") == QLatin1String("1"); }
bool get_use_master_flat() { return get_text("use_master_flat") == QLatin1String("1"); }
QString get_master_dark_file_path() { return with_home_expanded(get_text("master_dark_file_path")); }
QString get_master_flat_file_path() { return with_home_expanded(get_text("master_flat_file_path")); }
bool get_hot_pixel_remover() { return get_flag("use_hot_pixel_remover", false); }
QString get_lang() { return get_text("lang"); }
QString get_bayer_pattern() { return get_text("bayer_pattern"); }
bool get_night_mode_active() { return get_flag("night_mode", false); }
bool get_night_red_image() { return get_flag("night_red_image", false); }
bool get_save_on_stop() { return get_flag("save_on_stop", true); }
bool get_save_linear_fits() { return get_flag("save_linear_fits", true); }
bool get_background_extraction() { return get_flag("background_extraction", false); }
int get_background_degree() { return std::clamp(get_int("background_degree", 2), 1, 4); }
bool get_save_extracted_fits() { return get_flag("save_extracted_fits", false); }
std::optional<bool> get_quality_gate() {
    const auto number = parse_int(get_text("quality_gate"));
    if (!number || (*number != 0 && *number != 1)) return std::nullopt;
    return *number == 1;
}
double get_quality_fwhm_factor() { return std::max(1.0, get_double("quality_fwhm_factor", 1.5)); }
double get_quality_star_fraction() { return std::clamp(get_double("quality_star_fraction", 0.5), 0.0, 1.0); }
double get_quality_background_factor() { return std::max(1.0, get_double("quality_background_factor", 2.0)); }
double get_pixel_size_um() { return std::max(0.0, get_double("pixel_size_um", 0.0)); }
double get_focal_length_mm() { return std::max(0.0, get_double("focal_length_mm", 0.0)); }
int get_profile() { return get_int("profile", 0); }
int get_preserved_mem() { return get_int("preserved_mem", 1); }
bool get_send_stats_active() { return get_flag("send_stats", false); }

void set_scan_folder_path(const QString& path) { set_value("scan_folder_path", path); }
void set_work_folder_path(const QString& path) { set_value("work_folder_path", path); }
void set_web_folder_path(const QString& path) { set_value("web_folder_path", path); }
void set_www_use_dedicated_folder(bool use) { set_value("www_dedicated_folder", flag(use)); }
void set_debug_log(bool debug) { set_value("log_level", debug ? QStringLiteral("DEBUG") : QStringLiteral("INFO")); }
void set_www_server_port_number(int port) { set_value("www_server_port", static_cast<long long>(port)); }
void set_window_geometry(int x, int y, int width, int height) {
    set_value("window_geometry", QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(width).arg(height));
}
void set_window_maximized(bool maximized) { set_value("window_maximized", flag(maximized)); }
void set_image_save_format(const QString& format) { set_value("image_save_format", format); }
void set_full_screen_active(bool active) { set_value("full_screen", flag(active)); }
void set_minimum_match_count(int count) { set_value("alignment_minimum_match_count", QString::number(count)); }
void set_use_master_dark(bool use) { set_value("use_master_dark", flag(use)); }
void set_use_master_flat(bool use) { set_value("use_master_flat", flag(use)); }
void set_master_dark_file_path(const QString& path) { set_value("master_dark_file_path", path); }
void set_master_flat_file_path(const QString& path) { set_value("master_flat_file_path", path); }
void set_hot_pixel_remover(bool use) { set_value("use_hot_pixel_remover", flag(use)); }
void set_lang(const QString& lang) { set_value("lang", lang); }
void set_bayer_pattern(const QString& pattern) { set_value("bayer_pattern", pattern); }
void set_night_mode_active(bool active) { set_value("night_mode", flag(active)); }
void set_night_red_image(bool red) { set_value("night_red_image", flag(red)); }
void set_save_on_stop(bool save) { set_value("save_on_stop", flag(save)); }
void set_save_linear_fits(bool save) { set_value("save_linear_fits", flag(save)); }
void set_background_extraction(bool active) { set_value("background_extraction", flag(active)); }
void set_background_degree(int degree) { set_value("background_degree", static_cast<long long>(degree)); }
void set_save_extracted_fits(bool save) { set_value("save_extracted_fits", flag(save)); }
void set_quality_gate(std::optional<bool> active) {
    set_value("quality_gate", active ? flag(*active) : Value(QString()));
}
void set_quality_fwhm_factor(double factor) { set_value("quality_fwhm_factor", QString::number(factor)); }
void set_quality_star_fraction(double fraction) { set_value("quality_star_fraction", QString::number(fraction)); }
void set_quality_background_factor(double factor) { set_value("quality_background_factor", QString::number(factor)); }
void set_pixel_size_um(double size) { set_value("pixel_size_um", QString::number(size)); }
void set_focal_length_mm(double length) { set_value("focal_length_mm", QString::number(length)); }
void set_profile(int profile) { set_value("profile", static_cast<long long>(profile)); }
void set_preserved_mem(int index) { set_value("preserved_mem", static_cast<long long>(index)); }
void set_send_stats_active(bool send) { set_value("send_stats", flag(send)); }

}  // namespace nightloom::config
