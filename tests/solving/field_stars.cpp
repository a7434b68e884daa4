/*
 * Builds made-up camera detections from the real index files. Catalogue stars around the true
 * centre are projected through the true solution, clipped to the picture and shifted slightly. The
 * seed is fixed, so repeated calls give the same field.
 */
#include "field_stars.h"

#include <cmath>
#include <random>

namespace nightloom::solving::testing {

const IndexSet& installed_indexes() {
    static const IndexSet set({SYSTEM_INDEX_FOLDER});
    return set;
}

std::vector<FieldStar> field_stars(const IndexSet& indexes, const PlateSolution& truth, int most) {
    std::mt19937 generator(7);
    std::normal_distribution<double> centroid_noise(0.0, 0.2);
    // Half the diagonal, so the search circle reaches the corners.
    const double reach = std::hypot(truth.width_deg(), truth.height_deg()) / 2;
    std::vector<FieldStar> stars;
    for (const CatalogStar& star : catalog_stars(indexes, truth.centre(), reach)) {
        const auto pixel = truth.pixel_at(star.sky);
        if (!pixel || pixel->x < 0 || pixel->y < 0 || pixel->x > truth.width() - 1 || pixel->y > truth.height() - 1)
            continue;
        // Five magnitudes fainter means a hundredth of the flux.
        stars.push_back({pixel->x + centroid_noise(generator), pixel->y + centroid_noise(generator),
                         std::pow(10.0, -0.4 * star.magnitude)});
        if (std::ssize(stars) == most) break;
    }
    return stars;
}

}  // namespace nightloom::solving::testing
