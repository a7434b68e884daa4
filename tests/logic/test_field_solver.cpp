#include "logic/field_solver.h"

#include "field_stars.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace nightloom {
namespace {

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 1100;

// The stars a reference of a known field would give the solver, brightest first.
std::vector<cv::Point2d> known_field_stars() {
    const solving::PlateSolution truth = solving::pointing({83.8, -5.4}, 3.0, 20, false, WIDTH, HEIGHT);
    std::vector<cv::Point2d> stars;
    for (const solving::FieldStar& star : solving::testing::field_stars(solving::testing::installed_indexes(), truth))
        stars.emplace_back(star.x, star.y);
    return stars;
}

FieldSolveResult solved(FieldSolver& solver, std::vector<std::filesystem::path> folders) {
    FieldSolveRequest request;
    request.stack = std::make_shared<Image>(cv::Mat(HEIGHT, WIDTH, CV_32F, cv::Scalar(0)));
    request.stars = known_field_stars();
    request.index_folders = std::move(folders);
    QSignalSpy results(&solver, &FieldSolver::field_solved_signal);
    solver.request(std::move(request));
    EXPECT_TRUE(results.wait(60000));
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

    // Loaded again for the next request, from other folders too.
    const FieldSolveResult hopeless = solved(solver, {empty.path().toStdString()});
    EXPECT_TRUE(hopeless.hopeless);
    EXPECT_FALSE(solver.holds_indexes());
}

}  // namespace
}  // namespace nightloom
