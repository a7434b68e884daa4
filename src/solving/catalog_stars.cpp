/*
 * Searches the index with the most stars for those around a position, gives each a magnitude and
 * sorts them by it. The index is borrowed from the IndexSet, while the arrays the search fills are
 * released here.
 */
#include "solving/catalog_stars.h"

#include "solving/loaded_indexes.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace nightloom::solving {

namespace {
constexpr const char* MAGNITUDE_COLUMN = "MAG_VT";
constexpr double FIRST_SWEEP_MAGNITUDE = 6.0;
constexpr double SWEEP_MAGNITUDE_STEP = 0.1;
}  // namespace

std::vector<CatalogStar> catalog_stars(const IndexSet& indexes, SkyPosition centre, double radius_deg) {
    std::vector<CatalogStar> stars;
    index_t* index = indexes.loaded().densest();
    if (!index) return stars;
    double* xyz = nullptr;
    double* radec = nullptr;
    int* found = nullptr;
    int count = 0;
    startree_search_for_radec(index->starkd, centre.ra_deg, centre.dec_deg, radius_deg, &xyz, &radec, &found, &count);
    // The column is fetched for the found stars alone, so magnitudes[i] belongs to found[i].
    double* magnitudes = count > 0 && startree_has_tagalong(index->starkd)
                             ? startree_get_data_column(index->starkd, MAGNITUDE_COLUMN, found, count)
                             : nullptr;
    stars.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Without the column, sweep 0 gives 6.0 and sweep 3 gives 6.3; a negative sweep counts as
        // 0.
        const double magnitude =
            magnitudes ? magnitudes[i] : FIRST_SWEEP_MAGNITUDE + SWEEP_MAGNITUDE_STEP * std::max(0, startree_get_sweep(index->starkd, found[i]));
        stars.push_back({{radec[2 * i], radec[2 * i + 1]}, magnitude});
    }
    if (magnitudes) startree_free_data_column(index->starkd, magnitudes);
    std::free(xyz);
    std::free(radec);
    std::free(found);
    // Stars of one sweep share a magnitude, and the stable sort keeps them in the order found.
    std::stable_sort(stars.begin(), stars.end(),
                     [](const CatalogStar& a, const CatalogStar& b) { return a.magnitude < b.magnitude; });
    return stars;
}

}  // namespace nightloom::solving
