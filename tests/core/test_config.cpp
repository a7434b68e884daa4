/*
 * Drives the settings module through its whole cycle: a temporary home gets a settings file, or
 * none, setup reads it, getters and setters work on the values in memory and save writes them
 * back. That state is global to the module, so every test that reads settings makes its TempHome
 * and its file first and then calls setup again. The tests pin how texts convert, which mistakes
 * are warned of and where, what a save leaves untouched, and that the sample and the guide agree
 * with the table of settings.
 */
#include "core/config.h"

#include "core/log.h"
#include "core/setting_table.h"
#include "core/settings_sample.h"
#include "temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

using namespace nightloom;

namespace {
// The assertion ends only this function, not the test that called it: the failure is recorded and
// the test runs on. The file is closed on return, so the content is on disk before setup reads it.
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened reads as empty, so callers that must tell the two apart check for
// content.
QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TEST(Config, FirstRunGivesDefaultsAndAnEmptyLogFile) {
    TempHome home;
    // true means that no settings file was found. The next test, which has one, expects false.
    EXPECT_TRUE(config::setup());
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("nightloom.log"))));
    EXPECT_EQ(config::get_www_server_port_number(), 8000);
    EXPECT_EQ(config::get_window_geometry(), (std::array<int, 4>{40, 40, 1280, 660}));
    EXPECT_EQ(config::get_image_save_format(), QStringLiteral("jpg"));
    EXPECT_EQ(config::get_minimum_match_count(), 25);
    EXPECT_EQ(config::get_lang(), QStringLiteral("sys"));
    EXPECT_EQ(config::get_bayer_pattern(), QStringLiteral("AUTO"));
    EXPECT_EQ(config::get_preserved_mem(), 1);
    EXPECT_EQ(config::get_profile(), 0);
    EXPECT_TRUE(config::get_save_on_stop());
    EXPECT_FALSE(config::get_use_master_dark());
    EXPECT_FALSE(config::is_debug_log_on());
    EXPECT_FALSE(config::get_send_stats_active());
}

// The getters do not convert alike, and files in use may rest on that. '01' turns full_screen on
// but leaves use_master_flat off, and 'yes' turns save_on_stop on but not the hot pixel remover.
// Blanks after a value are ignored, '+1' reads as 1, and texts that are no number give the
// default.
TEST(Config, StoredTextsConvertAsEachGetterSays) {
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")),
               "[main]\nuse_master_dark = 1   \nuse_master_flat = 01\nfull_screen = 01\nsave_on_stop = yes\n"
               "use_hot_pixel_remover = yes\nwww_server_port = abc\nnight_mode =  +1\nprofile = x\n"
               "quality_background_factor = 500\nbackground_degree = 0\n");
    EXPECT_FALSE(config::setup());
    EXPECT_TRUE(config::get_use_master_dark());
    EXPECT_FALSE(config::get_use_master_flat());
    EXPECT_TRUE(config::get_full_screen_active());
    EXPECT_TRUE(config::get_save_on_stop());
    EXPECT_FALSE(config::get_hot_pixel_remover());
    EXPECT_EQ(config::get_www_server_port_number(), 8000);
    EXPECT_TRUE(config::get_night_mode_active());
    EXPECT_EQ(config::get_profile(), 0);
    // Out of range: the nearest end of the range the warning names.
    EXPECT_EQ(config::get_quality_background_factor(), 100);
    // 0 lies below the range, so it becomes 1, the lower end.
    EXPECT_EQ(config::get_background_degree(), 1);
}

TEST(Config, MistakesAreWarnedNamingKeyValueFileAndWhatIsDoneInstead) {
    const struct {
        const char* line;
        const char* warning;  // expected in the log after the file, key and value
    } cases[] = {
        {"www_server_port = abc", "port 8000 is used"},
        {"www_server_port = 80OO", "port 8000 is used"},
        {"www_server_port = 12345678901234567890", "port 8000 is used"},
        {"www_server_port = 99999", "the web server cannot start"},
        {"save_on_stop = 2", "read as off (0)"},
        {"use_master_dark = yes", "read as off (0)"},
        {"profile = photo", "it must be 0 (visual) or 1 (photo); 0 is used"},
        {"bayer_pattern = rggb", "it must be one of AUTO"},
        {"log_level = LOUD", "INFO is used"},
        {"lang = xx", "it must be one of sys, en, fr, ru; the window is shown in English"},
        {"quality_background_factor = 500", "it must be a number from 1 to 100; 100 is used"},
        {"background_degree = 9", "it must be a number from 1 to 4; 4 is used"},
        {"window_geometry = 1,2,x", "40,40,1280,660 is used"},
        {"scan_folder = /data/scan", "unknown key, ignored (and kept in the file); did you mean scan_folder_path?"},
        {"telescope = C8", "unknown key, ignored (and kept in the file)"},
    };
    // Every case has a home and a file with one faulty line, so a warning can come from no other
    // setting.
    for (const auto& c : cases) {
        TempHome home;
        const QString path = home.file(QStringLiteral(".nightloom.cfg"));
        write_file(path, QByteArray("[main]\n") + c.line + "\n");
        // The line is split at its first ' = ', and the value is all that follows:
        // 'window_geometry = 1,2,x' gives the key window_geometry and the value '1,2,x'.
        const QString key = QString::fromLatin1(c.line).section(QStringLiteral(" = "), 0, 0);
        const QString value = QString::fromLatin1(c.line).section(QStringLiteral(" = "), 1);
        // One arg call with three texts fills all places in a single pass, so a percent sign in a
        // value or path is not taken for another place.
        const QString expected = QStringLiteral("Setting %1 = '%2' in %3: ").arg(key, value, path);
        // The capture has to start before set-up, which is when a tool prints its warnings.
        testing::internal::CaptureStderr();
        config::setup(true);  // a tool: the warnings go to the error output
        const QStringList lines =
            QString::fromStdString(testing::internal::GetCapturedStderr()).split(QLatin1Char('\n'));
        config::setup();  // the desktop program: they wait for its window
        // The file has been read twice by now, yet one mistake is waiting, not two.
        EXPECT_EQ(config::take_setting_mistakes().size(), 1) << c.line;
        // Taking the mistakes empties the list, so the window cannot show them a second time.
        EXPECT_TRUE(config::take_setting_mistakes().isEmpty());
        const auto line =
            std::find_if(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(expected); });
        // Fatal, because the iterator is dereferenced below. The message prints all captured
        // lines, to show what was logged instead.
        ASSERT_NE(line, lines.end()) << c.line << "\n" << qPrintable(lines.join(QLatin1Char('\n')));
        EXPECT_TRUE(line->contains(QStringLiteral(" WARNING "))) << qPrintable(*line);
        EXPECT_TRUE(line->contains(QLatin1String(c.warning))) << qPrintable(*line);
    }
    // Good values give no warning.
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")),
               "[main]\nwww_server_port = 8080\nsave_on_stop = 0\nprofile = 1\nbayer_pattern = RGGB\nlang = fr\n");
    config::setup();
    EXPECT_TRUE(config::take_setting_mistakes().isEmpty());
}

// Ties the sample to the table of settings: each key in the table must be in the sample with the
// table's example as its value, and each example must pass the checks that warn of mistakes. A new
// setting needs both.
TEST(Config, TheShippedSampleNamesEverySettingAndIsReadWithoutAMistake) {
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")), config::settings_sample_text().toUtf8());
    config::setup();
    // Compared with an empty list and not by isEmpty, so a failure can print the mistakes
    // themselves.
    EXPECT_EQ(config::take_setting_mistakes(), QStringList());
    for (const config::SettingInfo& setting : config::setting_table())
        EXPECT_EQ(config::stored_text(setting.key), setting.example) << qPrintable(setting.key);
    EXPECT_EQ(config::get_scan_folder_path(), home.path() + QStringLiteral("/astro/incoming"));
    EXPECT_EQ(config::get_quality_background_factor(), 2);
}

TEST(Config, CommentsAndUnknownKeysAreKeptAndAFileWithNothingChangedIsNotWritten) {
    TempHome home;
    const QString path = home.file(QStringLiteral(".nightloom.cfg"));
    const QByteArray text =
        "# Observatory laptop\n[main]\n; the port the club's tablets use\nwww_server_port = 8080\n"
        "my_note = remember the dew heater\nlang = fr\n\n[friends]\nalice = 1\n";
    write_file(path, text);
    config::setup();
    EXPECT_EQ(config::stored_text(QStringLiteral("my_note")), QStringLiteral("remember the dew heater"));
    // A window closed as it was opened: setters that change nothing, then a save.
    config::set_lang(QStringLiteral("fr"));
    config::set_www_server_port_number(8080);
    // A rewrite with the same content cannot be seen in the text, so the file is made 30 days old.
    // Any write would bring its time back to now.
    const QDateTime long_ago = QDateTime::currentDateTimeUtc().addDays(-30);
    {
        // The block closes the file before save runs, so closing it cannot touch the time
        // afterwards.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    config::save();
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), long_ago.toSecsSinceEpoch());

    config::set_lang(QStringLiteral("ru"));
    config::set_night_mode_active(true);
    config::save();
    // The changed lang stays on its line, while night_mode, new to the file, goes to the end of
    // [main], before the blank line and the next section. Comments, the unknown key and [friends]
    // come through byte for byte.
    EXPECT_EQ(read_file(path), QByteArray("# Observatory laptop\n[main]\n; the port the club's tablets use\n"
                                          "www_server_port = 8080\nmy_note = remember the dew heater\nlang = ru\n"
                                          "night_mode = 1\n\n[friends]\nalice = 1\n"));
}

TEST(Config, WhatCannotBeASettingsFileIsRefusedAtOnce) {
    TempHome home;
    const QString path = home.file(QStringLiteral(".nightloom.cfg"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));  // read whole, it never ends
    EXPECT_THROW(config::setup(), ConfigParseError);
    // The link must go first, or write_file would open /dev/zero through it and no file would be
    // made.
    ASSERT_TRUE(QFile::remove(path));

    QByteArray huge("[main]\n");
    // With the 7 bytes of the header this makes 5242887 bytes, all comment after the first line,
    // so size is the only thing to object to.
    huge += QByteArray(5 * 1024 * 1024, '#');
    write_file(path, huge);
    try {
        config::setup();
        FAIL() << "a 5 MiB file was read";
    } catch (const ConfigParseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("larger than"))) << error.what();
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << error.what();
    }
    EXPECT_EQ(read_file(path).size(), huge.size());  // left as it was
}

TEST(Config, ASettingsFileThatCannotBeLookedAtIsNoFirstRun) {
    TempHome home;
    // A home folder that cannot be searched: a loop, which stops root as well as a user.
    const QString loop = home.file(QStringLiteral("loop"));
    // A link to itself: each lookup below it ends in an error other than 'no such file'. Taken for
    // a missing file, it would start a first run with default settings.
    ASSERT_TRUE(QFile::link(loop, loop));
    const QByteArray previous_home = qgetenv("HOME");
    qputenv("HOME", loop.toLocal8Bit());
    try {
        config::setup(true);
        // Not FAIL, which would return at once and leave HOME pointing at the loop.
        ADD_FAILURE() << "set up as a first run";
    } catch (const ConfigParseError& error) {
        EXPECT_NE(std::string(error.what()).find("Cannot read"), std::string::npos) << error.what();
    }
    // Put back before TempHome is destroyed and the next test starts.
    qputenv("HOME", previous_home);
}

// '~' alone and '~/' at the start become the home folder. '~other' starts with the same sign but
// must not be expanded to a folder under this home.
TEST(Config, PathsMayStartWithTheHomeFolderSign) {
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")),
               "[main]\nscan_folder_path = ~/scan\nwork_folder_path = ~\nmaster_dark_file_path = ~other/dark.fits\n");
    config::setup();
    EXPECT_EQ(config::get_scan_folder_path(), home.path() + QStringLiteral("/scan"));
    EXPECT_EQ(config::get_work_folder_path(), home.path());
    EXPECT_EQ(config::get_master_dark_file_path(), QStringLiteral("~other/dark.fits"));  // another user's: as written
}

TEST(Config, ALogFileThatCannotBeOpenedLeavesTheConsole) {
    TempHome home;
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("nightloom.log")));  // a folder of that name
    // Begun before set-up, because the complaint about the log file is printed during set-up
    // itself.
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(config::setup());
    // Logging must go on after the failure, on the console alone.
    NightloomLogAdapter(std::string("nightloom.test")).info(QStringLiteral("still logged"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("Cannot write the log file"), std::string::npos) << console;
    EXPECT_NE(console.find("still logged"), std::string::npos) << console;
}

TEST(Config, SettersStoreOnlyWhatDiffersFromTheCurrentValue) {
    TempHome home;
    config::setup();
    config::set_lang(QStringLiteral("sys"));  // text equal to the text default: not stored
    config::set_full_screen_active(false);    // "0" is text, the default a number: stored
    config::set_profile(0);                   // number equal to the numeric default: not stored
    config::set_preserved_mem(2);
    config::set_www_server_port_number(8000);  // the default is the text "8000": stored
    config::set_debug_log(false);              // "INFO" equals the default: not stored
    config::set_minimum_match_count(25);       // arrives as text: stored
    config::set_window_geometry(10, 20, 800, 600);
    config::save();
    // The stored keys stand in the order in which their setters were called. lang, profile and the
    // log level are missing because their values equalled the defaults in type as well as in
    // content.
    EXPECT_EQ(read_file(home.file(QStringLiteral(".nightloom.cfg"))),
              QByteArray("[main]\nfull_screen = 0\npreserved_mem = 2\nwww_server_port = 8000\n"
                         "alignment_minimum_match_count = 25\nwindow_geometry = 10,20,800,600\n\n"));
    EXPECT_EQ(config::get_window_geometry(), (std::array<int, 4>{10, 20, 800, 600}));
}

// A key before any section header is what cannot be parsed. setup throws instead of going on with
// defaults, which a later save could write over the user's file.
TEST(Config, UnparsableFileEndsSetupAndIsLeftAsItWas) {
    TempHome home;
    const QString path = home.file(QStringLiteral(".nightloom.cfg"));
    write_file(path, "lang = fr\n");
    EXPECT_THROW(config::setup(), ConfigParseError);
    EXPECT_EQ(read_file(path), QByteArray("lang = fr\n"));
}

TEST(Config, SaveFailureRaisesAndKeepsTheValuesInMemory) {
    TempHome home;
    config::setup();
    // A folder where the file should be cannot be written, even by root.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(".nightloom.cfg")));
    // The folder is made after set-up, so reading succeeds and only the save meets it. The value
    // must differ from the default, or there would be nothing to save.
    config::set_lang(QStringLiteral("fr"));
    try {
        config::save();
        FAIL() << "save succeeded";
    } catch (const CouldNotSaveConfig& error) {
        EXPECT_EQ(error.message, QStringLiteral("Could not save settings"));
        EXPECT_FALSE(error.details.isEmpty());
    }
    // The new value outlives the failed save, so the session keeps it and a later save can try
    // again.
    EXPECT_EQ(config::get_lang(), QStringLiteral("fr"));
}

TEST(Config, EveryLogLineIsInTheFileAtOnceAndCommandLineToolsLeaveTheFileAlone) {
    TempHome home;
    config::setup();
    // A logger made after set-up, as most modules' are, writes through at once.
    NightloomLogAdapter(std::string("nightloom.late")).info(QStringLiteral("written at once"));
    // Read while the logger is still in use, so a line held in a buffer would be missing.
    EXPECT_TRUE(read_file(home.file(QStringLiteral("nightloom.log"))).contains("written at once"));

    // The second set-up moves logging off the file. It must neither empty the file nor add to it,
    // as the desktop program may be writing there.
    config::setup(true);  // a tool started during the desktop program's session
    NightloomLogAdapter(std::string("nightloom.tool")).info(QStringLiteral("tool line"));
    const QByteArray log = read_file(home.file(QStringLiteral("nightloom.log")));
    EXPECT_TRUE(log.contains("written at once"));
    EXPECT_FALSE(log.contains("tool line"));
}

// Case and outer blanks are ignored and jpeg and tif map to the codes jpg and tiff. A null code
// stands for a text that must give no format; a blank inside the word, as in 'jp g', is not
// forgiven.
TEST(Config, ImageSaveFormatsAreReadWhateverTheirCaseAndCommonSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"jpg", "jpg"},   {"JPG", "jpg"},   {" jpeg ", "jpg"}, {"Png", "png"},    {"tif", "tiff"},
        {"TIFF", "tiff"}, {"bmp", nullptr}, {"", nullptr},     {"jp g", nullptr},
    };
    for (const auto& [stored, code] : cases) {
        const auto format = config::normalized_image_save_format(QLatin1String(stored));
        if (code)
            EXPECT_EQ(format, std::optional<QString>(QLatin1String(code))) << stored;
        else
            EXPECT_FALSE(format) << stored;
    }
}

TEST(Config, PortsBeyondTheIntegerRangeStayOutOfRange) {
    TempHome home;
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be the valid port 1.
    write_file(home.file(QStringLiteral(".nightloom.cfg")), "[main]\nwww_server_port = 4294967297\n");
    config::setup();
    EXPECT_GT(config::get_www_server_port_number(), 65535);  // not wrapped round to port 1
}

// Reads the guide's page and the table of settings into two maps of the same shape, key to
// 'section default', and compares them. A setting that is added, moved or given another default
// fails here until the page follows.
TEST(Config, TheGuideListsEverySettingInItsSectionWithItsDefault) {
    const QString page = QString::fromUtf8(read_file(QStringLiteral(NIGHTLOOM_GUIDE_SETTINGS_PAGE)));
    // An unreadable page comes back empty, and this tells it apart from a page that lists nothing.
    ASSERT_FALSE(page.isEmpty());
    // The guide's section anchors, in the order of the sections.
    const QStringList anchors{"folders", "session", "quality", "calibration", "server", "program", "window"};
    std::map<std::string, std::string> listed;  // key: "section default"
    // Matches either a section heading, in group 1, or a table row, with its id, the key shown and
    // the default in groups 2 to 4. Rows written in another layout are not matched and turn up as
    // missing from listed.
    const QRegularExpression part(
        QStringLiteral(R"re(<h2 id="(\w+)">|<tr id="(\w+)"><td><code>(\w+)</code></td><td>([^<]*)</td>)re"));
    QString section;
    for (const auto& match : part.globalMatch(page)) {
        // A heading only sets the section for the rows after it, so the matches must be taken in
        // page order.
        if (!match.captured(1).isEmpty()) {
            section = match.captured(1);
            continue;
        }
        EXPECT_EQ(match.captured(2), match.captured(3));
        // emplace does not replace an entry that exists, and first is then false, so a key listed
        // twice is caught here and not hidden by the map.
        const auto [entry, first] = listed.emplace(match.captured(2).toStdString(),
                                                   (section + QLatin1Char(' ') + match.captured(4)).toStdString());
        EXPECT_TRUE(first) << entry->first << " listed twice";
    }
    std::map<std::string, std::string> declared;
    // The section's number is the index into anchors, so a section that is added or moved needs
    // the same change there. The guide writes the word empty where the default is an empty text.
    for (const config::SettingInfo& setting : config::setting_table())
        declared[setting.key.toStdString()] =
            (anchors[static_cast<int>(setting.section)] + QLatin1Char(' ') +
             (setting.default_text.isEmpty() ? QStringLiteral("empty") : setting.default_text))
                .toStdString();
    EXPECT_EQ(listed, declared);
}
