#pragma once
// A nanoflann k-d tree over 2-D points held in a vector (star positions or invariants).

#include <opencv2/core.hpp>

#include <nanoflann.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace stelmatch {

inline double coordinate(const cv::Point2d& point, std::size_t dim) { return dim == 0 ? point.x : point.y; }
inline double coordinate(const std::array<double, 2>& point, std::size_t dim) { return point[dim]; }

template <typename Point>
struct PointCloud {
    const std::vector<Point>& points;

    std::size_t kdtree_get_point_count() const { return points.size(); }
    double kdtree_get_pt(std::size_t index, std::size_t dim) const { return coordinate(points[index], dim); }
    template <typename BoundingBox>
    bool kdtree_get_bbox(BoundingBox&) const {
        return false;
    }
};

// Holds a reference to the points: they must outlive the tree.
template <typename Point>
class PointTree {
public:
    explicit PointTree(const std::vector<Point>& points)
        : _cloud{points}, _index(2, _cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10)) {}

    // Indices of the k nearest points to query, nearest first (all points when fewer).
    std::vector<std::uint32_t> nearest(const Point& query, std::size_t k) const {
        const double where[2] = {coordinate(query, 0), coordinate(query, 1)};
        std::vector<std::uint32_t> indices(k);
        std::vector<double> squared_distances(k);
        indices.resize(_index.knnSearch(where, k, indices.data(), squared_distances.data()));
        return indices;
    }

    // Indices of every point at a Euclidean distance of at most radius from query, nearest
    // first.
    std::vector<std::uint32_t> within(const Point& query, double radius) const {
        const double where[2] = {coordinate(query, 0), coordinate(query, 1)};
        // The tree keeps points strictly inside its radius; widen it by one ulp to include it.
        const double squared = std::nextafter(radius * radius, 2.0 * radius * radius + 1.0);
        std::vector<std::pair<std::uint32_t, double>> found;
        _index.radiusSearch(where, squared, found, nanoflann::SearchParams(32, 0.0F, true));
        std::vector<std::uint32_t> indices;
        indices.reserve(found.size());
        for (const auto& [index, distance] : found) indices.push_back(index);
        return indices;
    }

private:
    using Index = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PointCloud<Point>>,
                                                      PointCloud<Point>, 2, std::uint32_t>;

    PointCloud<Point> _cloud;
    Index _index;
};

}  // namespace stelmatch
