#pragma once

#include <stelmatch/stelmatch.h>

#include <array>
#include <optional>
#include <vector>

namespace stelmatch {

// Three control-point indices (a, b, c): a between the shortest and the middle side, b
// between the middle and the longest side, c between the longest and the shortest side.
using Asterism = std::array<int, 3>;

struct Invariants {
    std::vector<Invariant> invariants;
    std::vector<Asterism> asterisms;  // asterisms[i] has invariants[i]
};

struct ArrangedTriangle {
    Asterism asterism;
    Invariant invariant;
};

// The asterism and invariant of the triangle (i1, i2, i3) of points; nothing for a triangle
// with a side of length zero (which has no shape to compare) or of infinite length.
std::optional<ArrangedTriangle> _arrangetriplet(const ControlPoints& points, int i1, int i2, int i3);

// Every triangle within each point's NUM_NEAREST_NEIGHBORS nearest points (itself included),
// point by point, each distinct invariant once (of equal invariants the last one found).
Invariants _generate_invariants(const ControlPoints& points);

}  // namespace stelmatch
