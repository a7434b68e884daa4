/*
 * Pairs triangles of similar shape by searching a k-d tree of the target invariants around each
 * source invariant.
 */
#include "matching.h"

#include "kdtree.h"

namespace stelmatch {

std::vector<TriangleMatch> _match_triangles(const Invariants& source, const Invariants& target) {
    std::vector<TriangleMatch> matches;
    if (target.invariants.empty()) return matches;
    const PointTree<Invariant> target_tree(target.invariants);
    for (std::size_t s = 0; s < source.invariants.size(); ++s) {
        const Asterism& from = source.asterisms[s];
        for (std::uint32_t t : target_tree.within(source.invariants[s], INVARIANT_MATCH_RADIUS)) {
            const Asterism& to = target.asterisms[t];
            // Vertices with the same role correspond: asterisms (5, 8, 2) and (1, 4, 7) give (5,
            // 1), (8, 4), (2, 7).
            matches.push_back({{{from[0], to[0]}, {from[1], to[1]}, {from[2], to[2]}}});
        }
    }
    return matches;
}

}  // namespace stelmatch
