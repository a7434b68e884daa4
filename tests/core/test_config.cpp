#include "core/config.h"

#include "core/log.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>


using namespace nightloom;

namespace {
void write_file(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray read_file(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

TEST(Config, FirstRunGivesDefaultsAndAnEmptyLogFile) {
    TempHome home;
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

TEST(Config, StoredTextsConvertAsEachGetterSays) {
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")),
               "[main]\nuse_master_dark = 1   \nuse_master_flat = 01\nfull_screen = 01\nsave_on_stop = yes\n"
               "use_hot_pixel_remover = yes\nwww_server_port = abc\nnight_mode =  +1\nprofile = x\n"
               "obsolete_option = 3\n");
    EXPECT_FALSE(config::setup());
    EXPECT_TRUE(config::get_use_master_dark());
    EXPECT_FALSE(config::get_use_master_flat());
    EXPECT_TRUE(config::get_full_screen_active());
    EXPECT_TRUE(config::get_save_on_stop());
    EXPECT_FALSE(config::get_hot_pixel_remover());
    EXPECT_EQ(config::get_www_server_port_number(), 8000);
    EXPECT_TRUE(config::get_night_mode_active());
    EXPECT_EQ(config::get_profile(), 0);
    EXPECT_TRUE(config::stored_text(QStringLiteral("obsolete_option")).isEmpty());
}

TEST(Config, SettersStoreOnlyWhatDiffersFromTheCurrentValue) {
    TempHome home;
    config::setup();
    config::set_lang(QStringLiteral("sys"));          // text equal to the text default: not stored
    config::set_full_screen_active(false);             // "0" is text, the default a number: stored
    config::set_profile(0);                            // number equal to the numeric default: not stored
    config::set_preserved_mem(2);
    config::set_www_server_port_number(8000);          // the default is the text "8000": stored
    config::set_debug_log(false);                      // "INFO" equals the default: not stored
    config::set_minimum_match_count(25);               // arrives as text: stored
    config::set_window_geometry(10, 20, 800, 600);
    config::save();
    EXPECT_EQ(read_file(home.file(QStringLiteral(".nightloom.cfg"))),
              QByteArray("[main]\nfull_screen = 0\npreserved_mem = 2\nwww_server_port = 8000\n"
                         "alignment_minimum_match_count = 25\nwindow_geometry = 10,20,800,600\n\n"));
    EXPECT_EQ(config::get_window_geometry(), (std::array<int, 4>{10, 20, 800, 600}));
}

TEST(Config, UnparsableFileEndsSetupAndIsLeftAsItWas) {
    TempHome home;
    const QString path = home.file(QStringLiteral(".nightloom.cfg"));
    write_file(path, "lang = fr\n");
    EXPECT_THROW(config::setup(), ConfigParseError);
    EXPECT_EQ(read_file(path), QByteArray("lang = fr\n"));
}

TEST(Config, BadLogLevelAndGeometryFallBackToDefaults) {
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")), "[main]\nlog_level = LOUD\nwindow_geometry = 1,2,x\n");
    config::setup();
    EXPECT_EQ(config::get_window_geometry(), (std::array<int, 4>{40, 40, 1280, 660}));
    const QByteArray log = read_file(home.file(QStringLiteral("nightloom.log")));
    EXPECT_TRUE(log.contains("LOUD"));
    EXPECT_TRUE(log.contains("1,2,x"));
}

TEST(Config, SaveFailureRaisesAndKeepsTheValuesInMemory) {
    TempHome home;
    config::setup();
    // A folder where the file should be cannot be written, even by root.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral(".nightloom.cfg")));
    config::set_lang(QStringLiteral("fr"));
    try {
        config::save();
        FAIL() << "save succeeded";
    } catch (const CouldNotSaveConfig& error) {
        EXPECT_EQ(error.message, QStringLiteral("Could not save settings"));
        EXPECT_FALSE(error.details.isEmpty());
    }
    EXPECT_EQ(config::get_lang(), QStringLiteral("fr"));
}

TEST(Config, EveryLogLineIsInTheFileAtOnceAndCommandLineToolsLeaveTheFileAlone) {
    TempHome home;
    config::setup();
    // A logger made after set-up, as most modules' are, writes through at once.
    NightloomLogAdapter(std::string("nightloom.late")).info(QStringLiteral("written at once"));
    EXPECT_TRUE(read_file(home.file(QStringLiteral("nightloom.log"))).contains("written at once"));

    config::setup(true);  // a tool started during the desktop program's session
    NightloomLogAdapter(std::string("nightloom.tool")).info(QStringLiteral("tool line"));
    const QByteArray log = read_file(home.file(QStringLiteral("nightloom.log")));
    EXPECT_TRUE(log.contains("written at once"));
    EXPECT_FALSE(log.contains("tool line"));
}

TEST(Config, ImageSaveFormatsAreReadWhateverTheirCaseAndCommonSpelling) {
    const std::pair<const char*, const char*> cases[] = {
        {"jpg", "jpg"}, {"JPG", "jpg"}, {" jpeg ", "jpg"}, {"Png", "png"}, {"tif", "tiff"}, {"TIFF", "tiff"},
        {"bmp", nullptr}, {"", nullptr}, {"jp g", nullptr},
    };
    for (const auto& [stored, code] : cases) {
        const auto format = config::normalized_image_save_format(QLatin1String(stored));
        if (code) EXPECT_EQ(format, std::optional<QString>(QLatin1String(code))) << stored;
        else EXPECT_FALSE(format) << stored;
    }
}

TEST(Config, PortsBeyondTheIntegerRangeStayOutOfRange) {
    TempHome home;
    write_file(home.file(QStringLiteral(".nightloom.cfg")), "[main]\nwww_server_port = 4294967297\n");
    config::setup();
    EXPECT_GT(config::get_www_server_port_number(), 65535);  // not wrapped round to port 1
}
