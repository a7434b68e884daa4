// The choice of masters for a frame: a table of frames and libraries, each with the one master
// (or none) that must be chosen; and a library folder whose unreadable file is named.

#include "calibration/library_scan.h"
#include "calibration/master_choice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

// The frame from which the cases start. Lights and masters are both built from it, so a case
// differs only in what it changes.
FrameFacts frame(double exposure = 60, double temperature = -10) {
    FrameFacts facts;
    facts.width = 4144;
    facts.height = 2822;
    facts.bayer_pattern = QStringLiteral("RGGB");
    facts.exposure = exposure;
    facts.temperature = temperature;
    facts.gain = 100;
    facts.filter = QStringLiteral("L");
    return facts;
}

// The facts are taken by value, so the name can be put into the path without touching the caller's
// copy. The tests recognise a chosen master by this path.
LibraryMaster master(const char* name, MasterKind kind, FrameFacts facts) {
    facts.path = QLatin1String(name);
    return {kind, std::move(facts)};
}

// One row of the table: a light, a library and the choice expected. Where dark is nullptr, bias
// and scale are not looked at.
struct DarkCase {
    const char* name;
    FrameFacts light;
    std::vector<LibraryMaster> library;
    const char* dark;  // nullptr: none fits
    // nullptr: the dark is used without a bias.
    const char* bias;
    // Exposure of the light divided by that of the dark.
    double scale;
};

class DarkChoiceTable : public ::testing::TestWithParam<DarkCase> {};

TEST_P(DarkChoiceTable, ChoosesExactlyTheRightMaster) {
    const DarkCase& test = GetParam();
    // 2.0 is the temperature tolerance in degrees that the temperature cases are built around.
    const auto choice = choose_dark(test.light, test.library, 2.0);
    if (!test.dark) {
        // The message is only evaluated when the check fails, which is when there is a choice to
        // read the path from.
        EXPECT_FALSE(choice.has_value()) << choice->dark->facts.path.toStdString();
        return;
    }
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->dark->facts.path, QLatin1String(test.dark));
    // A missing bias is compared as an empty path, so one expression covers both kinds of case.
    EXPECT_EQ(choice->bias ? choice->bias->facts.path : QString(), QLatin1String(test.bias ? test.bias : ""));
    EXPECT_DOUBLE_EQ(choice->scale, test.scale);
}

// Gives a changed copy, which lets a case be written as a single expression. The plain function
// pointer accepts only lambdas that capture nothing.
FrameFacts with(FrameFacts facts, void (*change)(FrameFacts&)) {
    change(facts);
    return facts;
}

// At 45 s the 30 s dark is 15 s away and the 120 s dark 75 s, so d30 is chosen and scaled by 45 /
// 30 = 1.5. At -10 degrees, -10.5 beats -8.5, though both lie within the tolerance, while -7.5 is
// 2.5 away and fits not. A gain the light does not tell rules out no master. The case names become
// test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Library, DarkChoiceTable,
    ::testing::Values(
        DarkCase{"same_exposure_over_nearer_in_time",
                 frame(),
                 {master("d30", MasterKind::dark, frame(30)), master("d60", MasterKind::dark, frame(60)),
                  master("bias", MasterKind::bias, frame(0))},
                 "d60", nullptr, 1},
        DarkCase{"nearest_exposure_scaled_over_a_bias",
                 frame(45),
                 {master("d30", MasterKind::dark, frame(30)), master("d120", MasterKind::dark, frame(120)),
                  master("bias", MasterKind::bias, frame(0))},
                 "d30", "bias", 1.5},
        DarkCase{"other_exposure_without_bias_fits_not",
                 frame(45),
                 {master("d30", MasterKind::dark, frame(30))},
                 nullptr, nullptr, 0},
        DarkCase{"nearest_temperature_within_tolerance",
                 frame(60, -10),
                 {master("warm", MasterKind::dark, frame(60, -8.5)), master("near", MasterKind::dark, frame(60, -10.5))},
                 "near", nullptr, 1},
        DarkCase{"temperature_beyond_tolerance",
                 frame(60, -10),
                 {master("warm", MasterKind::dark, frame(60, -7.5))},
                 nullptr, nullptr, 0},
        DarkCase{"other_gain",
                 frame(),
                 {master("g200", MasterKind::dark, with(frame(), [](FrameFacts& f) { f.gain = 200; }))},
                 nullptr, nullptr, 0},
        DarkCase{"gain_untold_by_the_frame",
                 with(frame(), [](FrameFacts& f) { f.gain.reset(); }),
                 {master("g200", MasterKind::dark, with(frame(), [](FrameFacts& f) { f.gain = 200; }))},
                 "g200", nullptr, 1},
        DarkCase{"other_size",
                 frame(),
                 {master("small", MasterKind::dark, with(frame(), [](FrameFacts& f) { f.width = 2072; }))},
                 nullptr, nullptr, 0},
        DarkCase{"other_pattern",
                 frame(),
                 {master("grbg", MasterKind::dark, with(frame(), [](FrameFacts& f) { f.bayer_pattern = "GRBG"; }))},
                 nullptr, nullptr, 0},
        DarkCase{"other_binning",
                 frame(),
                 {master("bin2", MasterKind::dark, with(frame(), [](FrameFacts& f) { f.x_binning = f.y_binning = 2; }))},
                 nullptr, nullptr, 0},
        DarkCase{"a_flat_or_dark_flat_is_no_dark",
                 frame(),
                 {master("flat", MasterKind::flat, frame()), master("dflat", MasterKind::dark_flat, frame())},
                 nullptr, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlatChoice, SameFilterAndStructureTheNewestFirst) {
    const auto dated = [](FrameFacts facts, int day) {
        facts.observed = QDateTime(QDate(2026, 1, day), QTime(18, 0), Qt::UTC);
        return facts;
    };
    // The last three entries are newer than new_L but differ in filter, height or kind. Going by
    // the date alone would pick one of them.
    const std::vector<LibraryMaster> library{
        master("old_L", MasterKind::flat, dated(frame(), 1)),
        master("new_L", MasterKind::flat, dated(frame(), 9)),
        master("Ha", MasterKind::flat, with(dated(frame(), 12), [](FrameFacts& f) { f.filter = "Ha"; })),
        master("big", MasterKind::flat, with(dated(frame(), 13), [](FrameFacts& f) { f.height = 3000; })),
        master("dark", MasterKind::dark, dated(frame(), 14))};
    ASSERT_NE(choose_flat(frame(), library), nullptr);
    EXPECT_EQ(choose_flat(frame(), library)->facts.path, "new_L");
    // The filter's name is compared without regard to case: "ha" finds "Ha".
    EXPECT_EQ(choose_flat(with(frame(), [](FrameFacts& f) { f.filter = "ha"; }), library)->facts.path, "Ha");
    // A filter without a flat gets none, rather than the flat of another filter.
    EXPECT_EQ(choose_flat(with(frame(), [](FrameFacts& f) { f.filter = "OIII"; }), library), nullptr);
}

// The word "master" is required, with or without a blank after it, so a single "Dark Frame" is no
// master. "Offset" means bias, and "DARK FLAT" must not be taken for a dark because of its first
// word.
TEST(MasterKinds, NamedAsCommonProgramsWriteThem) {
    EXPECT_EQ(master_kind_of_image_type("MASTER DARK"), MasterKind::dark);
    EXPECT_EQ(master_kind_of_image_type("masterFlat"), MasterKind::flat);
    EXPECT_EQ(master_kind_of_image_type("Master Offset"), MasterKind::bias);
    EXPECT_EQ(master_kind_of_image_type("MASTER DARK FLAT"), MasterKind::dark_flat);
    EXPECT_EQ(master_kind_of_image_type("Dark Frame"), std::nullopt);
    EXPECT_EQ(master_kind_of_image_type("LIGHT"), std::nullopt);
}

TEST(LibraryScan, NamesAnUnreadableFileAndPassesOverOthers) {
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.fits"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Begins like a FITS header but is far shorter than the 2880 bytes of one header block, so
    // reading it has to fail.
    broken.write("SIMPLE  =                    T / not a whole header");
    // Closing writes the buffered bytes out before the scan opens the file.
    broken.close();
    QFile notes(dir.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    const LibraryScan scan = scan_library(dir.path());
    EXPECT_TRUE(scan.masters.empty());
    // Only the broken FITS file is reported; the text file is neither a master nor an error.
    ASSERT_EQ(scan.unreadable.size(), 1);
    // The entry starts with the file's name alone, without its folder, and the reason follows.
    EXPECT_TRUE(scan.unreadable.front().startsWith("broken.fits: ")) << scan.unreadable.front().toStdString();
}

}  // namespace
