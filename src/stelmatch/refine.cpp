// Anchor stars over the whole reference, and the refit of a transformation on them.
#include <stelmatch/stelmatch.h>
#include "centroid.h"
#include "detection.h"
#include "finite_median.h"
#include "least_squares.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

namespace stelmatch {

namespace {

constexpr int GRID_CELLS = 4;
constexpr std::size_t ANCHORS_PER_CELL = 8;
// An object this many times wider than the typical star is a blend, a galaxy or a knot of
// nebulosity, whose centre is not a point.
constexpr double MAX_WIDTH_RATIO = 2.5;
// A neighbour at least this bright relative to a star, within this many window widths (and at
// least ISOLATION_MIN_PX), could be taken for it.
constexpr double NEIGHBOUR_FLUX_RATIO = 0.25;
constexpr double ISOLATION_SIGMAS = 6.0;
constexpr double ISOLATION_MIN_PX = 8.0;

constexpr std::size_t MIN_PAIRS = 6;
// While the fitted region grows, an anchor's predicted place may be a few pixels off; the last
// pass, on an accurate transformation, searches close by so that no neighbour is taken.
constexpr int GROWING_SEARCH_RADIUS = 5;
constexpr int FINAL_SEARCH_RADIUS = 2;
constexpr double GROWTH = 3.0;
constexpr double MIN_START_RADIUS = 50.0;
// Pairs further from the fit than this many times the median residual (and than the floor)
// are not the same star.
constexpr double REJECTION_MEDIANS = 4.0;
constexpr double REJECTION_FLOOR_PX = 0.5;
constexpr int MAX_REJECTION_ROUNDS = 10;

bool isolated(const Source& star, const std::vector<Source>& sources, double radius) {
    return std::none_of(sources.begin(), sources.end(), [&](const Source& other) {
        return &other != &star && other.flux >= NEIGHBOUR_FLUX_RATIO * star.flux &&
               cv::norm(other.position - star.position) < radius;
    });
}

// The least-squares similarity of the pairs, refitted without the pairs that disagree with it
// until none is left out; nothing when fewer than MIN_PAIRS remain.
std::optional<TransformMatch> robust_fit(ControlPoints from, ControlPoints to) {
    for (int round = 0; round < MAX_REJECTION_ROUNDS && from.size() >= MIN_PAIRS; ++round) {
        const SimilarityTransform transform = least_squares_similarity(from, to);
        std::vector<double> residuals(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) residuals[i] = cv::norm(transform(from[i]) - to[i]);
        const double limit = std::max(REJECTION_FLOOR_PX, REJECTION_MEDIANS * middle_value(residuals));
        ControlPoints kept_from;
        ControlPoints kept_to;
        for (std::size_t i = 0; i < from.size(); ++i) {
            if (residuals[i] > limit) continue;
            kept_from.push_back(from[i]);
            kept_to.push_back(to[i]);
        }
        if (kept_from.size() == from.size()) return TransformMatch{transform, std::move(from), std::move(to)};
        from = std::move(kept_from);
        to = std::move(kept_to);
    }
    return std::nullopt;
}

// The anchors within radius of centre found again in the source where transform puts them,
// and the robust fit on them.
std::optional<TransformMatch> fit_on_anchors(const SimilarityTransform& transform, const cv::Mat& source,
                                             const AnchorStars& anchors, cv::Point2d centre, double radius,
                                             int search_radius) {
    const SimilarityTransform to_source = transform.inverse();
    ControlPoints from;
    ControlPoints to;
    for (const cv::Point2d& anchor : anchors.positions) {
        if (cv::norm(anchor - centre) > radius) continue;
        if (const auto found = recentre(source, to_source(anchor), search_radius, anchors.window_sigma)) {
            from.push_back(*found);
            to.push_back(anchor);
        }
    }
    return robust_fit(std::move(from), std::move(to));
}

}  // namespace

AnchorStars find_anchor_stars(const cv::Mat& image, Side side) {
    if (image.empty() || image.dims != 2 || image.channels() != 1) throw InputTypeError(side);
    // Anchors are re-measured at full resolution: the extractor's positions need no refining,
    // only searching around as far as they may be off.
    const std::optional<std::vector<Source>> sources = _detect_sources(image, 0);
    if (!sources) throw InputTypeError(side);
    AnchorStars anchors;
    if (sources->empty()) return anchors;

    const double typical_width = typical_star_width(*sources);
    anchors.window_sigma = centroid_window_sigma(typical_width);
    const double isolation = std::max(ISOLATION_MIN_PX, ISOLATION_SIGMAS * anchors.window_sigma);
    const int search_radius = std::max(FINAL_SEARCH_RADIUS, position_search_radius(image.size()));

    std::array<std::size_t, GRID_CELLS * GRID_CELLS> taken{};
    for (const Source& star : *sources) {
        const int column = std::clamp(static_cast<int>(star.position.x * GRID_CELLS / image.cols), 0, GRID_CELLS - 1);
        const int row = std::clamp(static_cast<int>(star.position.y * GRID_CELLS / image.rows), 0, GRID_CELLS - 1);
        const int cell = row * GRID_CELLS + column;
        std::size_t& count = taken[static_cast<std::size_t>(cell)];
        if (count == ANCHORS_PER_CELL || star.size > MAX_WIDTH_RATIO * typical_width ||
            !isolated(star, *sources, isolation))
            continue;
        if (const auto position = recentre(image, star.position, search_radius, anchors.window_sigma)) {
            anchors.positions.push_back(*position);
            ++count;
        }
    }
    return anchors;
}

std::optional<TransformMatch> refine_transform(const TransformMatch& initial, const cv::Mat& source,
                                               const AnchorStars& target) {
    if (source.empty() || source.dims != 2 || source.channels() != 1 || target.positions.size() < MIN_PAIRS)
        return std::nullopt;
    cv::Point2d centre(0.0, 0.0);
    for (const cv::Point2d& point : initial.target_matches) centre += point;
    if (!initial.target_matches.empty()) centre *= 1.0 / static_cast<double>(initial.target_matches.size());
    double radius = MIN_START_RADIUS;
    for (const cv::Point2d& point : initial.target_matches) radius = std::max(radius, 2.0 * cv::norm(point - centre));
    double farthest = 0.0;
    for (const cv::Point2d& anchor : target.positions) farthest = std::max(farthest, cv::norm(anchor - centre));

    SimilarityTransform transform = initial.transform;
    for (; radius < farthest; radius *= GROWTH) {
        if (const auto fit = fit_on_anchors(transform, source, target, centre, radius, GROWING_SEARCH_RADIUS))
            transform = fit->transform;
    }
    return fit_on_anchors(transform, source, target, centre, farthest, FINAL_SEARCH_RADIUS);
}

}  // namespace stelmatch
