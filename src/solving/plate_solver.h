#pragma once
// Plate solving: which part of the sky a list of star positions shows, by matching quads of
// field stars against the quads of the index files (libastrometry), then verifying the match on
// every star and fitting a TAN projection with SIP distortion.
//
// A hint narrows the search and so speeds it; a wrong one is found out: when the hinted search
// fails and time is left, the field is searched again without hints, and a solution found so
// says which hint was wrong. Every failure is a message; nothing throws.

#include "solving/index_set.h"
#include "solving/plate_solution.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace nightloom::solving {

struct FieldStar {
    double x = 0;  // column
    double y = 0;  // row
    double flux = 0;
};

struct ScaleRange {
    double low_arcsec = 0;  // per pixel
    double high_arcsec = 0;
};

struct PositionHint {
    SkyPosition centre;
    double radius_deg = 5;  // how far from it the field's centre may lie
};

// Fewer stars than this cannot be told from chance matches.
inline constexpr int MIN_FIELD_STARS = 8;
inline constexpr double DEFAULT_TIME_LIMIT = 20.0;  // seconds

struct SolveRequest {
    std::vector<FieldStar> stars;  // brightest first
    int width = 0;                 // the picture's size in pixels
    int height = 0;
    std::optional<ScaleRange> scale;
    std::optional<PositionHint> position;
    double time_limit = DEFAULT_TIME_LIMIT;  // seconds, both searches together
};

struct SolveOutcome {
    std::optional<PlateSolution> solution;
    // Why the field did not solve, or for a solved field what was wrong with the hints; empty
    // for a plain success.
    std::string message;
    double seconds = 0;  // wall-clock time spent
};

// Solves the field against the set; cancel, when given and set from another thread, ends the
// search at once (as not solved).
SolveOutcome solve_field(const IndexSet& indexes, const SolveRequest& request,
                         const std::atomic<bool>* cancel = nullptr);

// The field-width text used in messages: degrees from one degree up, arcminutes below.
std::string angle_text(double degrees);

}  // namespace nightloom::solving
