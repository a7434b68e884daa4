#pragma once
// Inside the solving code: the index files of a set as libastrometry holds them.

#include "solving/astrometry_c.h"
#include "solving/index_set.h"

#include <vector>

namespace nightloom::solving {

struct IndexSet::Loaded {
    std::vector<index_t*> indexes;

    // The index with the most stars, the deepest star catalogue of the set; null when empty.
    index_t* densest() const;
};

}  // namespace nightloom::solving
