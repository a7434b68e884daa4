#include "solving/plate_solver.h"

#include "core/log.h"
#include "solving/loaded_indexes.h"
#include "solving/sip_conversion.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace nightloom::solving {

namespace {

using Clock = std::chrono::steady_clock;

// A match is accepted at odds of a billion to one against chance, astrometry.net's own default.
const double KEEP_LOG_ODDS = std::log(1e9);
const double TUNE_LOG_ODDS = std::log(1e6);
// Quads of field stars from a tenth of the narrow side to the whole diagonal.
constexpr double SMALLEST_QUAD_FRACTION = 0.1;
constexpr double LARGEST_QUAD_FRACTION = 1.0;
// SIP orders of the fitted distortion and of its inverse: enough for camera lenses at a
// few degrees, few enough terms for the fifty-odd stars of a reference.
constexpr int SIP_ORDER = 2;
constexpr int INVERSE_SIP_ORDER = 3;
// A star's position is known to within this many pixels.
constexpr double POSITION_NOISE = 1.0;

double diagonal(const SolveRequest& request) { return std::hypot(request.width, request.height); }

// The pixel scales the set's quads can match at all in a picture of this size.
ScaleRange scales_covered(const IndexSet& indexes, const SolveRequest& request) {
    const double narrow_side = std::min(request.width, request.height);
    return {indexes.smallest_quad_arcsec() / (LARGEST_QUAD_FRACTION * diagonal(request)),
            indexes.largest_quad_arcsec() / (SMALLEST_QUAD_FRACTION * narrow_side)};
}

// Sets the solver's quit flag once the deadline passes or the caller cancels. The solver reads
// the flag between quads; writing it from another thread is libastrometry's way to stop a run.
class Watchdog {
public:
    Watchdog(solver_t* solver, Clock::time_point deadline, const std::atomic<bool>* cancel)
        : _thread([this, solver, deadline, cancel] {
              std::unique_lock lock(_mutex);
              while (!_done && Clock::now() < deadline && !(cancel && cancel->load())) {
                  const auto next = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
                  _wake.wait_until(lock, next);
              }
              if (!_done) solver->quit_now = TRUE;
          }) {}
    ~Watchdog() {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _wake.notify_one();
        _thread.join();
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _done = false;
    std::thread _thread;
};

anbool stop_at_first_solution(MatchObj*, void*) { return TRUE; }

// One search with the given scales and position; the solution, if found in time.
std::optional<PlateSolution> search(const IndexSet& indexes, const SolveRequest& request, ScaleRange scale,
                                    const std::optional<PositionHint>& position, Clock::time_point deadline,
                                    const std::atomic<bool>* cancel) {
    if (Clock::now() >= deadline || (cancel && cancel->load())) return std::nullopt;
    solver_t* solver = solver_new();
    for (index_t* index : indexes.loaded().indexes) solver_add_index(solver, index);
    starxy_t* field = starxy_new(static_cast<int>(request.stars.size()), TRUE, FALSE);
    for (std::size_t i = 0; i < request.stars.size(); ++i) {
        const int at = static_cast<int>(i);
        starxy_set_x(field, at, request.stars[i].x);
        starxy_set_y(field, at, request.stars[i].y);
        starxy_set_flux(field, at, request.stars[i].flux);
    }
    solver_set_field(solver, field);  // the solver owns it from here
    solver_set_field_bounds(solver, 0, request.width - 1, 0, request.height - 1);
    solver_set_quad_size_fraction(solver, SMALLEST_QUAD_FRACTION, LARGEST_QUAD_FRACTION);
    solver->funits_lower = scale.low_arcsec;
    solver->funits_upper = scale.high_arcsec;
    if (position) solver_set_radec(solver, position->centre.ra_deg, position->centre.dec_deg, position->radius_deg);
    solver_set_keep_logodds(solver, KEEP_LOG_ODDS);
    solver->logratio_totune = TUNE_LOG_ODDS;
    solver->verify_pix = POSITION_NOISE;
    solver->do_tweak = TRUE;
    solver->tweak_aborder = SIP_ORDER;
    solver->tweak_abporder = INVERSE_SIP_ORDER;
    // The tangent point at the picture's centre keeps the SIP terms small and the header plain.
    solver->set_crpix = TRUE;
    solver->crpix[0] = (request.width - 1) / 2.0;
    solver->crpix[1] = (request.height - 1) / 2.0;
    solver->record_match_callback = stop_at_first_solution;

    std::optional<PlateSolution> solution;
    {
        const Watchdog watchdog(solver, deadline, cancel);
        std::lock_guard lock(indexes.solving_lock());
        solver_run(solver);
    }
    if (solver_did_solve(solver) && !(cancel && cancel->load())) {
        MatchObj* match = solver_get_best_match(solver);
        sip_t sip{};
        if (match->sip)
            sip = *match->sip;
        else
            sip_wrap_tan(&match->wcstan, &sip);
        sip.wcstan.imagew = request.width;
        sip.wcstan.imageh = request.height;
        solution.emplace(from_sip(sip));
    }
    solver_clear_indexes(solver);
    solver_free(solver);
    return solution;
}

std::string scale_text(ScaleRange scale) { return fmt::format("{:.3g}-{:.3g}\"/px", scale.low_arcsec, scale.high_arcsec); }

// What a solution found without hints says of the hints given.
std::string wrong_hints_text(const SolveRequest& request, const PlateSolution& solution) {
    std::string text;
    if (request.scale) {
        const double scale = solution.scale_arcsec();
        if (scale < request.scale->low_arcsec || scale > request.scale->high_arcsec)
            text = fmt::format("the pixel scale is {:.3f}\"/px, outside the hint of {}: check the pixel size and focal "
                               "length",
                               scale, scale_text(*request.scale));
    }
    if (request.position) {
        const SkyPosition centre = solution.centre();
        const double off = separation_deg(centre, request.position->centre);
        if (off > request.position->radius_deg)
            text += fmt::format("{}the field lies {} from the position hint", text.empty() ? "" : "; ", angle_text(off));
    }
    return text.empty() ? "solved only without the hints" : "solved without the hints: " + text;
}

}  // namespace

std::string angle_text(double degrees) {
    return degrees >= 1.0 ? fmt::format("{:.2g} degrees", degrees) : fmt::format("{:.0f}'", degrees * 60.0);
}

SolveOutcome solve_field(const IndexSet& indexes, const SolveRequest& request, const std::atomic<bool>* cancel) {
    const auto start = Clock::now();
    const auto seconds = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    SolveOutcome outcome;
    if (indexes.empty()) {
        outcome.message = indexes.missing_text();
        return outcome;
    }
    if (request.width < 2 || request.height < 2 || std::ssize(request.stars) < MIN_FIELD_STARS) {
        outcome.message = fmt::format("{} stars found: at least {} are needed to solve the field",
                                      request.stars.size(), MIN_FIELD_STARS);
        return outcome;
    }
    const ScaleRange covered = scales_covered(indexes, request);
    if (request.scale && request.scale->high_arcsec < covered.low_arcsec) {
        const double field_deg = request.width * request.scale->high_arcsec / 3600.0;
        const double needed_deg = field_deg * covered.low_arcsec / request.scale->high_arcsec;
        outcome.message = fmt::format(
            "The field is {} wide, narrower than the installed index files cover (fields from about {} wide): add "
            "index files made for fields of {} (astrometry.net's 4100 or 5200 series) to an index folder",
            angle_text(field_deg), angle_text(needed_deg), angle_text(field_deg));
        return outcome;
    }
    const auto deadline = start + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(std::max(0.0, request.time_limit)));
    const ScaleRange hinted = request.scale ? *request.scale : covered;
    const bool hints_given = request.scale || request.position;
    // A right hint solves in a fraction of a second, a wrong one searches until it is stopped:
    // half the time is kept for the search without hints.
    const auto hinted_deadline = hints_given ? start + (deadline - start) / 2 : deadline;
    outcome.solution = search(indexes, request, hinted, request.position, hinted_deadline, cancel);
    if (!outcome.solution && hints_given) {
        outcome.solution = search(indexes, request, covered, std::nullopt, deadline, cancel);
        if (outcome.solution) outcome.message = wrong_hints_text(request, *outcome.solution);
    }
    outcome.seconds = seconds();
    if (!outcome.solution)
        outcome.message = cancel && cancel->load()
                              ? std::string("The solve was stopped")
                              : fmt::format("Not solved in {:.1f} s from {} stars{}", outcome.seconds,
                                            request.stars.size(),
                                            request.scale ? " with a scale hint of " + scale_text(*request.scale) : "");
    get_logger("nightloom.solving")
        ->debug("solve of {} stars: {} in {:.2f} s {}", request.stars.size(), outcome.solution ? "solved" : "not solved",
                outcome.seconds, outcome.message);
    return outcome;
}

}  // namespace nightloom::solving
