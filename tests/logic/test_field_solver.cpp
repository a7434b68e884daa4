#include "logic/field_solver.h"

#include "field_stars.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace nightloom {
namespace {

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 1100;

std::vector<solving::FieldStar> known_field() {
    const solving::PlateSolution truth = solving::pointing({83.8, -5.4}, 3.0, 20, false, WIDTH, HEIGHT);
    return solving::testing::field_stars(solving::testing::installed_indexes(), truth);
}

// The stars a reference of the known field would give the solver, brightest first.
std::vector<cv::Point2d> known_field_stars() {
    std::vector<cv::Point2d> stars;
    for (const solving::FieldStar& star : known_field()) stars.emplace_back(star.x, star.y);
    return stars;
}

// A stack's detection plane of the known field: round stars over a faint, noisy sky.
cv::Mat known_field_plane() {
    cv::Mat plane(HEIGHT, WIDTH, CV_32F);
    cv::randn(plane, 0.01, 0.002);
    const std::vector<solving::FieldStar> stars = known_field();
    const double brightest = stars.front().flux;
    constexpr int REACH = 6;
    constexpr double SIGMA = 1.5;
    for (const solving::FieldStar& star : stars) {
        const double peak = std::max(0.05, star.flux / brightest);
        for (int y = std::max(0, int(star.y) - REACH); y <= std::min(HEIGHT - 1, int(star.y) + REACH); ++y)
            for (int x = std::max(0, int(star.x) - REACH); x <= std::min(WIDTH - 1, int(star.x) + REACH); ++x) {
                const double dx = x - star.x, dy = y - star.y;
                plane.at<float>(y, x) += float(peak * std::exp(-(dx * dx + dy * dy) / (2 * SIGMA * SIGMA)));
            }
    }
    return plane;
}

FieldSolveResult solved(FieldSolver& solver, std::vector<std::filesystem::path> folders, bool stars_known = true) {
    FieldSolveRequest request;
    request.size = {WIDTH, HEIGHT};
    if (stars_known)
        request.stars = known_field_stars();
    else
        request.plane = known_field_plane();
    request.index_folders = std::move(folders);
    // The solver works at the lowest priority: beside a busy test suite a blind search could
    // starve for minutes, so the field is told as a mount and a known camera would tell it.
    request.optics.pixel_scale_arcsec = 3.0;
    request.hints.pointing_ra_deg = 83.8;
    request.hints.pointing_dec_deg = -5.4;
    QSignalSpy results(&solver, &FieldSolver::field_solved_signal);
    solver.request(std::move(request));
    EXPECT_TRUE(results.wait(240000));
    return results.isEmpty() ? FieldSolveResult{} : results.front().front().value<FieldSolveResult>();
}

// The index files are mapped and read by the hundred megabytes during a solve; a solver that
// kept them after its answer held them all night, the field long known.
TEST(FieldSolver, LetsGoOfTheIndexFilesOnceItHasAnswered) {
    if (solving::testing::installed_indexes().empty())
        GTEST_SKIP() << "no index files in " << solving::SYSTEM_INDEX_FOLDER;
    const QTemporaryDir empty;
    FieldSolver solver;

    const FieldSolveResult found = solved(solver, {solving::SYSTEM_INDEX_FOLDER});
    EXPECT_TRUE(found.wcs) << found.message.toStdString();
    EXPECT_FALSE(solver.holds_indexes());

    // A stack's stars are found on its plane.
    const FieldSolveResult from_plane = solved(solver, {solving::SYSTEM_INDEX_FOLDER}, false);
    EXPECT_TRUE(from_plane.wcs) << from_plane.message.toStdString();
    EXPECT_FALSE(solver.holds_indexes());

    // Loaded again for the next request, from other folders too.
    const FieldSolveResult hopeless = solved(solver, {empty.path().toStdString()});
    EXPECT_TRUE(hopeless.hopeless);
    EXPECT_FALSE(solver.holds_indexes());
}

// The plane is a share of the stack's pixels: held through the solve, which may last many
// frames, it would keep the whole stack alive long after the stacker let go of it.
TEST(FieldSolver, LetsGoOfTheStackPlaneBeforeItAnswers) {
    const QTemporaryDir empty;
    FieldSolver solver;
    cv::Mat plane(HEIGHT, WIDTH, CV_32F);
    cv::randn(plane, 0.01, 0.002);
    FieldSolveRequest request;
    request.size = {WIDTH, HEIGHT};
    request.plane = plane;
    request.index_folders = {empty.path().toStdString()};
    std::atomic<int> holders_at_answer{0};
    // Read in the solver's own thread as it answers, before it leaves the request behind.
    QObject::connect(
        &solver, &FieldSolver::field_solved_signal, &solver,
        [&](const FieldSolveResult&) { holders_at_answer = plane.u->refcount; }, Qt::DirectConnection);
    QSignalSpy results(&solver, &FieldSolver::field_solved_signal);
    solver.request(std::move(request));
    ASSERT_TRUE(results.wait(60000));
    EXPECT_EQ(holders_at_answer, 1);
}

}  // namespace
}  // namespace nightloom
