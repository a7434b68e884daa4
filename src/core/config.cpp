#include "config.h"

#include "ini_file.h"
#include "log.h"
#include "setting_mistakes.h"
#include "setting_table.h"
#include "text_forms.h"
#include "trace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

namespace nightloom::config {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.config";

const QString MAIN = QStringLiteral("main");
// A settings file holds a few dozen lines; anything near this size is not one, and reading
// it whole (or a device that never ends) would stall every start.
constexpr qint64 MAX_SETTINGS_FILE_BYTES = 4 * 1024 * 1024;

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

// The caller must hold the store's lock. The section is created when missing, so a setter also
// works on an empty store.
IniSection& main_section_locked() {
    auto& document = store().document;
    if (IniSection* section = document.section(MAIN)) return *section;
    return document.add_section(MAIN);
}

// The stored text, or the default's text when absent.
QString stored_or_default(const QString& key, const Value& fallback) {
    std::lock_guard lock(store().mutex);
    if (const IniSection* section = store().document.section(MAIN))
        if (const QString* value = section->find(key)) return *value;
    return text_of_value(fallback);
}

// A value is stored only when it differs from the current one (stored text or default).
void set_value(const QString& key, const Value& value, const Value& fallback) {
    std::lock_guard lock(store().mutex);
    IniSection& section = main_section_locked();
    const QString* stored = section.find(key);
    const Value current = stored ? Value(*stored) : fallback;
    if (value != current) section.set(key, text_of_value(value));
}

void setup_logging(const NightloomLogAdapter& logger, bool command_line_tool) {
    spdlog::level::level_enum level = spdlog::level::info;
    // A level it does not know is reported with the other mistakes.
    level_from_name(stored_or_default(QStringLiteral("log_level"), LogLevel().default_value()), level);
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

// Only a file that is not there is a first run. One that cannot even be looked at (a home
// folder we may not search) must not pass for it: the defaults would then lead the user to
// mend folders that were set all along.
bool is_absent(const QString& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path.toStdString(), error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (!error) return false;
    throw ConfigParseError(QStringLiteral("Cannot read '%1': %2")
                               .arg(path, QString::fromLocal8Bit(error.message().c_str()))
                               .toStdString());
}

}  // namespace

QString settings_file_path() { return QDir::homePath() + QStringLiteral("/.nightloom.cfg"); }
QString log_file_path() { return QDir::homePath() + QStringLiteral("/nightloom.log"); }

bool setup(bool command_line_tool) {
    const QString path = settings_file_path();
    const bool first_run = is_absent(path);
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
    const QStringList mistakes = setting_mistakes(settings, path);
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

// " TIF " gives "tiff". get_image_save_format returns the stored text as it is, so this step is
// left to its callers.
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

// An empty path makes save() write the user's settings file again. setup() reads that file
// whatever is set here.
void redirect_saves_to(const QString& path) {
    std::lock_guard lock(store().mutex);
    store().saves_path = path;
}

// Unlike get_text, this does not fall back to the default, so it shows whether a setter really
// stored something.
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

#define NIGHTLOOM_ACCESSORS(key, kind, section, getter, setter, help)                        \
    decltype(kind)::value_type getter() {                                                    \
        return (kind).read(stored_or_default(QStringLiteral(#key), (kind).default_value())); \
    }                                                                                        \
    void setter(decltype(kind)::argument_type value) {                                       \
        set_value(QStringLiteral(#key), (kind).write(value), (kind).default_value());        \
    }
NIGHTLOOM_SETTINGS(NIGHTLOOM_ACCESSORS)
#undef NIGHTLOOM_ACCESSORS

void set_window_geometry(int x, int y, int width, int height) { set_window_geometry({x, y, width, height}); }

}  // namespace nightloom::config
