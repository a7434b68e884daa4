#include "solving/label_placement.h"

#include <algorithm>
#include <array>

namespace nightloom::solving {

namespace {
constexpr double AVERAGE_CHARACTER_WIDTH = 0.55;  // of the height, for a sans-serif face

// Right, left, below, above, then the four corners: the reading order most names look best in;
// last, just below the object's centre, for an object larger than the picture shows.
std::array<Box, 9> candidates(const LabelRequest& r) {
    const double w = r.width, h = r.height, gap = h / 4, diagonal = r.radius * 0.7071;
    return {Box{r.x + r.radius + gap, r.y - h / 2, w, h},
            Box{r.x - r.radius - gap - w, r.y - h / 2, w, h},
            Box{r.x - w / 2, r.y + r.radius + gap, w, h},
            Box{r.x - w / 2, r.y - r.radius - gap - h, w, h},
            Box{r.x + diagonal + gap, r.y + diagonal, w, h},
            Box{r.x + diagonal + gap, r.y - diagonal - h, w, h},
            Box{r.x - diagonal - gap - w, r.y + diagonal, w, h},
            Box{r.x - diagonal - gap - w, r.y - diagonal - h, w, h},
            Box{r.x - w / 2, r.y + gap, w, h}};
}
}  // namespace

std::vector<std::optional<Box>> place_labels(const std::vector<LabelRequest>& requests, double picture_width,
                                             double picture_height) {
    std::vector<Box> taken;
    std::vector<std::optional<Box>> placed;
    placed.reserve(requests.size());
    for (const LabelRequest& request : requests) {
        std::optional<Box> chosen;
        for (const Box& candidate : candidates(request)) {
            if (!candidate.inside(picture_width, picture_height)) continue;
            if (std::none_of(taken.begin(), taken.end(), [&](const Box& other) { return other.intersects(candidate); })) {
                chosen = candidate;
                break;
            }
        }
        if (chosen) taken.push_back(*chosen);
        placed.push_back(chosen);
    }
    return placed;
}

double estimated_label_width(int characters, double height) { return characters * AVERAGE_CHARACTER_WIDTH * height; }

}  // namespace nightloom::solving
