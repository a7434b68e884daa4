#pragma once

#include "invariants.h"

#include <array>
#include <utility>
#include <vector>

namespace stelmatch {

// Radius of the invariant-space ball in which two triangles count as alike.
inline constexpr double INVARIANT_MATCH_RADIUS = 0.03;

// Pairs (source index, target index) for the a, b and c vertices of two alike asterisms.
using TriangleMatch = std::array<std::pair<int, int>, 3>;

// Every (source, target) pair of triangles whose invariants lie within
// INVARIANT_MATCH_RADIUS of each other, source asterism by source asterism, nearest first.
std::vector<TriangleMatch> _match_triangles(const Invariants& source, const Invariants& target);

}  // namespace stelmatch
