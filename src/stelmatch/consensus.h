#pragma once

#include <stelmatch/stelmatch.h>
#include "matching.h"

#include <random>
#include <vector>

namespace stelmatch {

// The model that the consensus search fits: similarity transformations between the source
// and the target control points, as voted for by triangle matches.
class MatchTransform {
public:
    MatchTransform(const ControlPoints& source, const ControlPoints& target);

    // The least-squares similarity that maps every source vertex of the matches onto its
    // target vertex.
    SimilarityTransform fit(const std::vector<TriangleMatch>& matches) const;

    // For each match, the largest distance between a transformed source vertex and its
    // target vertex.
    std::vector<double> get_error(const std::vector<TriangleMatch>& matches,
                                  const SimilarityTransform& transform) const;

private:
    const ControlPoints& _source;
    const ControlPoints& _target;
};

struct Consensus {
    SimilarityTransform transform;
    std::vector<TriangleMatch> matches;  // the sample and the matches that agree with it
};

// Random-sample consensus over the matches: at most matches.size() rounds, each fitting one
// shuffled-in match and accepting when strictly more than consensus_size others land within
// tolerance pixels; the accepted set then grows to every match within tolerance of its own
// fit, and the largest such set over all rounds is the result. Throws MaxIterError when no
// round succeeds (at once when there is no match).
Consensus _ransac(const MatchTransform& model, const std::vector<TriangleMatch>& matches, double tolerance,
                  std::size_t consensus_size, std::mt19937_64& random);

}  // namespace stelmatch
