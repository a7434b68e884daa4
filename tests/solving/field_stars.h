#pragma once
// What a camera pointed at a known field would report: the catalogue's stars inside the picture,
// brightest first, their positions off by a little centroid noise.

#include "solving/catalog_stars.h"
#include "solving/plate_solver.h"

#include <filesystem>
#include <vector>

namespace nightloom::solving::testing {

// The installed index files, loaded once for the whole test program.
const IndexSet& installed_indexes();

std::vector<FieldStar> field_stars(const IndexSet& indexes, const PlateSolution& truth, int most = 60);

}  // namespace nightloom::solving::testing
