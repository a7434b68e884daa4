/*
 * Turns star positions into triangle shapes that can be compared between images. Each point's
 * nearest neighbours are taken three at a time, and sorting a triangle's sides by length yields
 * both its ratios and its vertex order. Repeated shapes are then dropped, with the two result
 * lists kept in step.
 */
#include "invariants.h"

#include "kdtree.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace stelmatch {

std::optional<ArrangedTriangle> _arrangetriplet(const ControlPoints& points, int i1, int i2, int i3) {
    struct SideOf {
        int from;
        int to;
        double length;
    };
    const auto side = [&](int from, int to) { return SideOf{from, to, cv::norm(points[from] - points[to])}; };
    std::array<SideOf, 3> sides{side(i1, i2), side(i2, i3), side(i3, i1)};
    // Stable, so sides of equal length keep the order in which they were built.
    std::stable_sort(sides.begin(), sides.end(), [](const SideOf& x, const SideOf& y) { return x.length < y.length; });
    const auto& [shortest, middle, longest] = sides;
    // Also rules out sides that overflowed (positions near the range of doubles).
    if (!(shortest.length > 0.0) || !std::isfinite(longest.length)) return std::nullopt;

    // Two sides of a triangle meet in one vertex, so if it is not x.from it must be x.to.
    const auto shared = [](const SideOf& x, const SideOf& y) {
        return (x.from == y.from || x.from == y.to) ? x.from : x.to;
    };
    // For points (0,0), (3,0), (0,4) as 0, 1, 2, the sides 3, 4, 5 give asterism {0, 2, 1} and
    // invariant {1.25, 1.333}.
    return ArrangedTriangle{{shared(shortest, middle), shared(middle, longest), shared(longest, shortest)},
                            {longest.length / middle.length, middle.length / shortest.length}};
}

Invariants _generate_invariants(const ControlPoints& points) {
    const PointTree<cv::Point2d> tree(points);
    std::vector<ArrangedTriangle> found;
    for (const cv::Point2d& point : points) {
        // Five neighbours give 10 triples; fewer than three points give none.
        const std::vector<std::uint32_t> near = tree.nearest(point, NUM_NEAREST_NEIGHBORS);
        const int n = static_cast<int>(near.size());
        // Combinations of three neighbours in lexicographic order of their positions.
        for (int i = 0; i < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                for (int k = j + 1; k < n; ++k) {
                    if (auto triangle = _arrangetriplet(points, static_cast<int>(near[i]), static_cast<int>(near[j]),
                                                        static_cast<int>(near[k]))) {
                        found.push_back(*triangle);
                    }
                }
            }
        }
    }

    // Walking backwards keeps the last of equal invariants.
    std::set<Invariant> seen;
    Invariants result;
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        // Exact comparison suffices for a triangle reached again from another point, as its side
        // lengths come out identical.
        if (seen.insert(it->invariant).second) {
            result.invariants.push_back(it->invariant);
            result.asterisms.push_back(it->asterism);
        }
    }
    // Both lists are reversed to restore discovery order and keep their indices paired.
    std::reverse(result.invariants.begin(), result.invariants.end());
    std::reverse(result.asterisms.begin(), result.asterisms.end());
    return result;
}

}  // namespace stelmatch
