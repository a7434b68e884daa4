/*
 * Checks the plate solver against fields whose answer is known. A true pointing is chosen,
 * field_stars turns it into the detections a camera would give, and solve_field has to recover the
 * pointing from those alone, with or without hints. Other tests give it a wrong hint, random
 * points or input it must refuse, and check the message that comes back. Tests on the fixture skip
 * themselves when no index files are installed.
 */
#include "field_stars.h"

#include "solving/plate_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

namespace nightloom::solving {
namespace {

using testing::field_stars;
using testing::installed_indexes;

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 1100;

// Leaves hints and time limit at their defaults; a test sets the ones it needs afterwards.
SolveRequest field_of(std::vector<FieldStar> stars) {
    SolveRequest request;
    request.stars = std::move(stars);
    request.width = WIDTH;
    request.height = HEIGHT;
    return request;
}

// Measures around the circle: 359.98 and 0 differ by 0.02, not by 359.98. The field with rotation
// 0 needs this, as its solution may come out just below 360.
double angle_difference(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

class PlateSolverTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so the tests need no check of their own.
    void SetUp() override {
        if (installed_indexes().empty()) GTEST_SKIP() << "no index files in " << SYSTEM_INDEX_FOLDER;
    }
};

// One true pointing, with angles in degrees, and the hints the solver is given about it.
struct FieldCase {
    double width_deg;
    SkyPosition centre;
    double rotation;
    bool mirrored;
    bool scale_hint;
    bool position_hint;
};

class SolvesKnownFields : public PlateSolverTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(SolvesKnownFields, GivesTheCentreScaleAndOrientation) {
    const FieldCase& field = GetParam();
    // Arcseconds per pixel: a field 0.8 degrees wide over 1600 pixels gives 1.8.
    const double scale = field.width_deg * 3600 / WIDTH;
    const PlateSolution truth = pointing(field.centre, scale, field.rotation, field.mirrored, WIDTH, HEIGHT);
    SolveRequest request = field_of(field_stars(installed_indexes(), truth));
    // Ten percent either way: for 1.8 arcseconds per pixel the range runs from 1.62 to 1.98.
    if (field.scale_hint) request.scale = ScaleRange{scale * 0.9, scale * 1.1};
    // A mount's pointing is a little off: the hint is not the centre.
    if (field.position_hint) request.position = PositionHint{{field.centre.ra_deg + 0.4, field.centre.dec_deg - 0.3}, 3};

    const SolveOutcome outcome = solve_field(installed_indexes(), request);

    ASSERT_TRUE(outcome.solution) << outcome.message;
    // A solution that agrees with its hints comes without any remark; a wrong hint does leave one,
    // as a later test shows.
    EXPECT_EQ(outcome.message, "");
    const PlateSolution& solved = *outcome.solution;
    // The separation is turned into arcseconds, so the centre may be off by less than 3, under two
    // pixels even in the narrowest field here.
    EXPECT_LT(separation_deg(solved.centre(), field.centre) * 3600, 3.0);
    EXPECT_NEAR(solved.scale_arcsec() / scale, 1.0, 0.001);
    EXPECT_LT(angle_difference(solved.rotation_deg(), field.rotation), 0.05);
    EXPECT_EQ(solved.mirrored(), field.mirrored);
    EXPECT_NEAR(solved.width_deg(), field.width_deg, field.width_deg * 0.001);
}

INSTANTIATE_TEST_SUITE_P(Fields, SolvesKnownFields,
                         ::testing::Values(FieldCase{0.8, {83.82, -5.39}, 30, false, true, true},
                                           FieldCase{1.5, {10.68, 41.27}, 212.5, false, true, false},
                                           FieldCase{3, {314.7, 44.3}, 101, true, true, true},
                                           FieldCase{5, {150.0, 85.0}, 333, false, false, true},
                                           FieldCase{3, {201.4, -43.0}, 0, false, false, false}));

TEST_F(PlateSolverTest, AWrongScaleHintIsFoundOutAndNamed) {
    const double scale = 3.0 * 3600 / WIDTH;
    const PlateSolution truth = pointing({83.82, -5.39}, scale, 75, false, WIDTH, HEIGHT);
    SolveRequest request = field_of(field_stars(installed_indexes(), truth));
    // The true scale is 6.75 arcseconds per pixel and the hint allows 12.15 to 14.85. The solver
    // therefore has to look beyond the hint to succeed, and to say so in its message.
    request.scale = ScaleRange{scale * 1.8, scale * 2.2};
    request.time_limit = 4;

    const SolveOutcome outcome = solve_field(installed_indexes(), request);

    ASSERT_TRUE(outcome.solution) << outcome.message;
    EXPECT_NEAR(outcome.solution->scale_arcsec() / scale, 1.0, 0.001);
    EXPECT_NE(outcome.message.find("outside the hint"), std::string::npos) << outcome.message;
}

TEST_F(PlateSolverTest, StarsOfNoSkyEndWithinTheTimeLimit) {
    SolveRequest request = field_of({});
    std::mt19937 generator(3);
    // Sixty random points with falling flux, 60 down to 1, keep the brightest-first order of real
    // detections. The fixed seed repeats the same points on every run.
    for (int i = 0; i < 60; ++i)
        request.stars.push_back({std::uniform_real_distribution<double>(0, WIDTH - 1)(generator),
                                 std::uniform_real_distribution<double>(0, HEIGHT - 1)(generator), 60.0 - i});
    request.time_limit = 1.0;

    const SolveOutcome outcome = solve_field(installed_indexes(), request);

    EXPECT_FALSE(outcome.solution);
    EXPECT_NE(outcome.message.find("Not solved in"), std::string::npos) << outcome.message;
    // The half second allows for the solver noticing the deadline a little late.
    EXPECT_LT(outcome.seconds, request.time_limit + 0.5);
}

TEST_F(PlateSolverTest, RefusesWhatCannotSolveWithAReason) {
    const PlateSolution truth = pointing({83.82, -5.39}, 3.0 * 3600 / WIDTH, 0, false, WIDTH, HEIGHT);
    std::vector<FieldStar> stars = field_stars(installed_indexes(), truth);
    struct Case {
        const char* what;
        std::vector<FieldStar> stars;
        std::optional<ScaleRange> scale;
        const char* expected;
    };
    const Case cases[] = {
        {"too few stars", {stars.begin(), stars.begin() + 5}, std::nullopt, "5 stars found: at least 8"},
        // 0.2"/px over 1600 px: a field of 5 arcminutes, far below the Tycho-2 quads.
        {"too narrow a field", stars, ScaleRange{0.18, 0.2}, "The field is 5' wide, narrower than"},
    };
    for (const Case& c : cases) {
        SolveRequest request = field_of(c.stars);
        request.scale = c.scale;
        const SolveOutcome outcome = solve_field(installed_indexes(), request);
        EXPECT_FALSE(outcome.solution) << c.what;
        EXPECT_NE(outcome.message.find(c.expected), std::string::npos) << c.what << ": " << outcome.message;
    }
}

// Stands outside the fixture because it has to run where no index files are installed. The request
// has no stars either, yet the message must be about the missing indexes, so that reason comes
// ahead of the star count.
TEST(PlateSolverWithoutIndexes, NamesThePackagesToInstall) {
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "nightloom-no-indexes";
    std::filesystem::create_directories(empty);
    const IndexSet none({empty});

    const SolveOutcome outcome = solve_field(none, field_of({}));

    EXPECT_FALSE(outcome.solution);
    EXPECT_NE(outcome.message.find("astrometry-data-tycho2-07-littleendian"), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(empty.string()), std::string::npos) << outcome.message;
}

}  // namespace
}  // namespace nightloom::solving
