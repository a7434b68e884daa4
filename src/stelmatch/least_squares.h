#pragma once

#include <stelmatch/stelmatch.h>

namespace stelmatch {

// The least-squares similarity that maps each from[i] onto to[i] (Umeyama's closed form); the
// two lists have the same length, at least 2.
SimilarityTransform least_squares_similarity(const ControlPoints& from, const ControlPoints& to);

}  // namespace stelmatch
