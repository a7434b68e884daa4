#pragma once
// Real stars round a point of the sky, from the deepest index file of a set: the stars a
// simulated frame of a known pointing draws, so that solving it can be checked.

#include "solving/index_set.h"
#include "solving/plate_solution.h"

#include <vector>

namespace nightloom::solving {

struct CatalogStar {
    SkyPosition sky;
    double magnitude = 0;  // Tycho-2 VT where the file carries it
};

// Stars within radius_deg of centre, brightest first; none from an empty set. A file without
// magnitudes lists its stars in the order its catalogue sweeps them, brightest first, and they
// are given magnitudes rising by a tenth from 6 in that order.
std::vector<CatalogStar> catalog_stars(const IndexSet& indexes, SkyPosition centre, double radius_deg);

}  // namespace nightloom::solving
