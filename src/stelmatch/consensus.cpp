#include "consensus.h"

#include "least_squares.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

namespace stelmatch {

MatchTransform::MatchTransform(const ControlPoints& source, const ControlPoints& target)
    : _source(source), _target(target) {}

SimilarityTransform MatchTransform::fit(const std::vector<TriangleMatch>& matches) const {
    ControlPoints from;
    ControlPoints to;
    for (const TriangleMatch& match : matches) {
        for (const auto& [s, t] : match) {
            from.push_back(_source[s]);
            to.push_back(_target[t]);
        }
    }
    return least_squares_similarity(from, to);
}

std::vector<double> MatchTransform::get_error(const std::vector<TriangleMatch>& matches,
                                              const SimilarityTransform& transform) const {
    std::vector<double> errors;
    errors.reserve(matches.size());
    for (const TriangleMatch& match : matches) {
        double largest = 0.0;
        for (const auto& [s, t] : match) {
            largest = std::max(largest, cv::norm(transform(_source[s]) - _target[t]));
        }
        errors.push_back(largest);
    }
    return errors;
}

namespace {

// A single triangle's fit can be rough (a small triangle far from most stars), so that only
// part of the true matches land within tolerance of it and the frame seems to share few stars
// with the reference, depending on the random draw. Collecting the agreeing matches again
// under the fit of the whole consensus gathers the rest. The tolerance also lets a wrong match
// or two into a consensus of a compact group of stars, whose fit then leaves some of its own
// matches out: the fit of the ones that do agree is collected again too, so that the consensus
// settles on the matches that agree with their own fit. The largest one met is kept.
Consensus refined(const MatchTransform& model, const std::vector<TriangleMatch>& matches, double tolerance,
                  Consensus consensus) {
    constexpr int MAX_REFITS = 10;
    Consensus largest = consensus;
    for (int refit = 0; refit < MAX_REFITS; ++refit) {
        const std::vector<double> errors = model.get_error(matches, consensus.transform);
        std::vector<TriangleMatch> agreeing;
        for (std::size_t i = 0; i < matches.size(); ++i) {
            if (errors[i] < tolerance) agreeing.push_back(matches[i]);
        }
        if (agreeing.empty() || agreeing == consensus.matches) break;
        consensus = {model.fit(agreeing), std::move(agreeing)};
        if (consensus.matches.size() > largest.matches.size()) largest = consensus;
    }
    return largest;
}

}  // namespace

// The first sample whose agreeing set is large enough does not always lead to the largest
// consensus: one drawn from a compact group of stars extrapolates too poorly to reach the rest
// even once refitted, and the frame then seems to share a handful of stars with the reference
// (a frame discarded at random). Every round is therefore tried, and the largest consensus
// kept; a sample already in it would only find it again and is passed over.
Consensus _ransac(const MatchTransform& model, const std::vector<TriangleMatch>& matches, double tolerance,
                  std::size_t consensus_size, std::mt19937_64& random) {
    std::vector<std::size_t> order(matches.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<TriangleMatch> tests;
    tests.reserve(matches.size());
    std::optional<Consensus> largest;
    std::set<TriangleMatch> in_largest;
    for (std::size_t round = 0; round < matches.size(); ++round) {
        std::shuffle(order.begin(), order.end(), random);
        const std::vector<TriangleMatch> sample{matches[order.front()]};
        if (in_largest.count(sample.front())) continue;
        tests.clear();
        for (auto it = order.begin() + 1; it != order.end(); ++it) tests.push_back(matches[*it]);

        const std::vector<double> errors = model.get_error(tests, model.fit(sample));
        // NaN errors (a degenerate sample) never agree.
        Consensus consensus{{}, sample};
        for (std::size_t i = 0; i < tests.size(); ++i) {
            if (errors[i] < tolerance) consensus.matches.push_back(tests[i]);
        }
        if (consensus.matches.size() - 1 > consensus_size) {
            consensus.transform = model.fit(consensus.matches);
            consensus = refined(model, matches, tolerance, std::move(consensus));
            if (!largest || consensus.matches.size() > largest->matches.size()) {
                largest = std::move(consensus);
                in_largest = std::set<TriangleMatch>(largest->matches.begin(), largest->matches.end());
            }
        }
    }
    if (!largest) throw MaxIterError();
    return *largest;
}

}  // namespace stelmatch
