/*
 * Names are placed greedily: each request in turn takes the first of nine candidate rectangles
 * that lies inside the picture and clear of the rectangles taken before it. A place once taken is
 * never moved, so the order of the requests decides who gets a contested spot.
 */
#include "label_placement.h"

#include <algorithm>
#include <array>

namespace nightloom {

namespace {
// Right, left, below, above, then the four corners: the reading order most names look best in;
// last, just below the object's centre, for an object larger than the picture shows.
std::array<QRectF, 9> candidates(const LabelRequest& request) {
    const QPointF c = request.centre;
    const double r = request.radius, w = request.size.width(), h = request.size.height();
    // The gap follows the text height: a 40 by 16 name for a centre at (100, 100) with radius 10
    // gets a gap of 4, so its first candidate starts at (114, 92).
    const double gap = h / 4;
    const double diagonal = r * 0.7071;
    return {QRectF(c.x() + r + gap, c.y() - h / 2, w, h),
            QRectF(c.x() - r - gap - w, c.y() - h / 2, w, h),
            QRectF(c.x() - w / 2, c.y() + r + gap, w, h),
            QRectF(c.x() - w / 2, c.y() - r - gap - h, w, h),
            QRectF(c.x() + diagonal + gap, c.y() + diagonal, w, h),
            QRectF(c.x() + diagonal + gap, c.y() - diagonal - h, w, h),
            QRectF(c.x() - diagonal - gap - w, c.y() + diagonal, w, h),
            QRectF(c.x() - diagonal - gap - w, c.y() - diagonal - h, w, h),
            QRectF(c.x() - w / 2, c.y() + gap, w, h)};
}
}  // namespace

std::vector<std::optional<QRectF>> place_labels(const std::vector<LabelRequest>& requests, const QSizeF& picture) {
    const QRectF inside(QPointF(0, 0), picture);
    std::vector<QRectF> taken;
    std::vector<std::optional<QRectF>> placed;
    placed.reserve(requests.size());
    for (const LabelRequest& request : requests) {
        std::optional<QRectF> chosen;
        for (const QRectF& candidate : candidates(request)) {
            if (!inside.contains(candidate)) continue;
            // Rectangles that merely share an edge do not intersect for QRectF, so names may
            // touch.
            const bool free = std::none_of(taken.begin(), taken.end(),
                                           [&candidate](const QRectF& other) { return other.intersects(candidate); });
            if (free) {
                chosen = candidate;
                break;
            }
        }
        if (chosen) taken.push_back(*chosen);
        // A name without a place still gets its empty entry, which keeps results and requests on
        // the same index.
        placed.push_back(chosen);
    }
    return placed;
}

}  // namespace nightloom
