/*
 * Builds the fixed messages of the library's exceptions; the two errors tied to one image name it
 * in their text and also store its side.
 */
#include <stelmatch/stelmatch.h>

#include <string>

namespace stelmatch {

namespace {

// Any value but Side::source reads as "target".
const char* side_name(Side side) { return side == Side::source ? "source" : "target"; }

}  // namespace

InputTypeError::InputTypeError(Side side)
    : Error(std::string("Input type for ") + side_name(side) + " not supported."), _side(side) {}

// The 3 is literal text, so it does not follow a change of the minimum elsewhere.
TooFewStarsError::TooFewStarsError(Side side)
    : Error(std::string("Reference stars in ") + side_name(side) + " image are less than the minimum value (3)."),
      _side(side) {}

MaxIterError::MaxIterError() : Error("Max iterations exceeded while trying to find acceptable transformation.") {}

}  // namespace stelmatch
