// The consensus search when some samples mislead: a compact group of stars, with a few wrong
// matches among its triangles, far from the rest of the field.
#include "star_field.h"

#include "stelmatch/consensus.h"

#include <gtest/gtest.h>

#include <set>

namespace stelmatch {
namespace {

// A sample drawn from the group gathers the group's triangles and the wrong matches, whose pull
// on the fit leaves the far field out (and some of the group's own triangles): the frame would
// seem to share a handful of stars with the reference. Whichever sample comes first, the
// consensus must be the whole field.
TEST(Consensus, ASampleFromACompactGroupDoesNotHideTheField) {
    cv::RNG rng(51);
    const SimilarityTransform truth = testing::about_centre({1500, 1000}, 0.004, 1.0, {12.5, -7.25});
    ControlPoints source;
    ControlPoints target;
    const auto add_star = [&](cv::Point2d position) {
        source.push_back(position);
        target.push_back(truth(position));
    };
    constexpr int GROUP = 7;
    for (int i = 0; i < GROUP; ++i) add_star({200 + rng.uniform(0.0, 30.0), 150 + rng.uniform(0.0, 30.0)});
    for (int i = 0; i < 40; ++i) add_star({rng.uniform(1500.0, 3000.0), rng.uniform(1000.0, 2000.0)});

    std::vector<TriangleMatch> matches;
    const auto triangle = [](int a, int b, int c) { return TriangleMatch{{{a, a}, {b, b}, {c, c}}}; };
    for (int a = 0; a < GROUP; ++a)
        for (int b = a + 1; b < GROUP; ++b)
            for (int c = b + 1; c < GROUP; ++c) matches.push_back(triangle(a, b, c));
    for (int i = 0; i < 150; ++i) {
        const int a = GROUP + rng.uniform(0, 40), b = GROUP + rng.uniform(0, 40), c = GROUP + rng.uniform(0, 40);
        if (a != b && b != c && a != c) matches.push_back(triangle(a, b, c));
    }
    // Wrong matches in the group: a vertex paired with a target point beside its own.
    for (int k = 0; k < 4; ++k) {
        target.push_back(target[static_cast<std::size_t>(k)] + cv::Point2d(1.8, 0.4));
        TriangleMatch wrong = triangle(k, (k + 1) % GROUP, (k + 2) % GROUP);
        wrong[0].second = static_cast<int>(target.size()) - 1;
        matches.push_back(wrong);
    }

    const MatchTransform model(source, target);
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        std::mt19937_64 random(seed);
        const Consensus consensus = _ransac(model, matches, 2.0, 10, random);
        std::set<int> stars;
        for (const TriangleMatch& match : consensus.matches)
            for (const auto& [s, t] : match) stars.insert(s);
        EXPECT_GE(stars.size(), 40U) << "seed " << seed;
        EXPECT_LT(testing::largest_corner_error(consensus.transform, truth, {3200, 2200}), 0.1) << "seed " << seed;
    }
}

}  // namespace
}  // namespace stelmatch
