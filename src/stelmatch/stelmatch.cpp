// The public entry points: control points of each side, triangle matching, consensus.
#include <stelmatch/stelmatch.h>

#include "consensus.h"
#include "detection.h"
#include "invariants.h"
#include "matching.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>

namespace stelmatch {

namespace {

// Matching works on triangles, so fewer than three points a side can form none.
constexpr std::size_t MIN_STARS = 3;
constexpr std::size_t MAX_CONSENSUS_SIZE = 10;

// Given positions are cut to the first MAX_CONTROL_POINTS in the caller's order, so the stars that
// matter most belong at the front.
ControlPoints control_points_of(const StarField& field, Side side) {
    if (const cv::Mat* image = std::get_if<cv::Mat>(&field)) {
        return find_control_points(*image, side);
    }
    const ControlPoints& positions = std::get<ControlPoints>(field);
    ControlPoints points(positions.begin(),
                         positions.begin() + std::min<std::ptrdiff_t>(MAX_CONTROL_POINTS,
                                                                      static_cast<std::ptrdiff_t>(positions.size())));
    // Runs after the cut: a non-finite position beyond the limit raises no error.
    for (const cv::Point2d& point : points) {
        if (!std::isfinite(point.x) || !std::isfinite(point.y)) throw InputTypeError(side);
    }
    return points;
}

// The same seed repeats the same random sequence, and so the same draws; without one, each call
// starts from fresh device entropy.
std::mt19937_64 random_generator(Seed seed) {
    if (seed) return std::mt19937_64(*seed);
    std::random_device device;
    std::seed_seq sequence{device(), device(), device(), device()};
    return std::mt19937_64(sequence);
}

}  // namespace

// Both sides are extracted before either is counted, so an unusable target is reported ahead of a
// source with too few stars.
TransformMatch find_transform(const StarField& source, const StarField& target, Seed seed) {
    const ControlPoints source_points = control_points_of(source, Side::source);
    const ControlPoints target_points = control_points_of(target, Side::target);
    if (source_points.size() < MIN_STARS) throw TooFewStarsError(Side::source);
    if (target_points.size() < MIN_STARS) throw TooFewStarsError(Side::target);

    const std::vector<TriangleMatch> matches =
        _match_triangles(_generate_invariants(source_points), _generate_invariants(target_points));
    // The fraction is rounded down, then capped at MAX_CONSENSUS_SIZE so that a long match list
    // does not raise the demand further.
    const std::size_t consensus_size = std::min(
        MAX_CONSENSUS_SIZE, static_cast<std::size_t>(static_cast<double>(matches.size()) * MIN_MATCHES_FRACTION));
    std::mt19937_64 random = random_generator(seed);
    const Consensus consensus =
        _ransac(MatchTransform(source_points, target_points), matches, PIXEL_TOL, consensus_size, random);

    TransformMatch result{consensus.transform, {}, {}};
    // Neighbouring triangles share stars, so a pair can come up many times. Triangles
    // (0,1)(2,3)(4,5) and (0,1)(2,3)(6,7) give four pairs, not six, in order of first appearance.
    std::set<std::pair<int, int>> seen;
    for (const TriangleMatch& match : consensus.matches) {
        for (const auto& pair : match) {
            if (!seen.insert(pair).second) continue;
            // Both lists grow together: entry i of one is the partner of entry i of the other.
            result.source_matches.push_back(source_points[pair.first]);
            result.target_matches.push_back(target_points[pair.second]);
        }
    }
    return result;
}

// The result has the target's size, with the source resampled onto the target's pixel grid.
cv::Mat register_image(const cv::Mat& source, const cv::Mat& target, Seed seed) {
    return apply_transform(find_transform(source, target, seed).transform, source, target);
}

}  // namespace stelmatch
