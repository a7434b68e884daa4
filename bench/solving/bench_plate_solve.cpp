// Plate solves of catalogue fields from 0.8 to 5 degrees, with the scale and position hints a
// session has and blind. With NIGHTLOOM_XYLIST_DIR set, each field's star list is also written
// there as an xylist FITS table, so that astrometry.net's solve-field can be timed on the very
// same stars (compare_solve_field.sh does both).

#include "field_stars.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <cstdlib>
#include <string>

namespace {

using namespace nightloom::solving;

constexpr int WIDTH = 1600;
constexpr int HEIGHT = 1100;

// The frame is WIDTH pixels across width_deg degrees; HEIGHT follows at the same scale.
struct Field {
    const char* name;
    SkyPosition centre;
    double width_deg;
    double rotation;
};

// The registered benchmarks keep references to these entries, so the array must have static
// storage and stand above the registration that walks it.
const Field FIELDS[] = {{"m42_0.8", {83.82, -5.39}, 0.8, 30},
                        {"m31_1.5", {10.68, 41.27}, 1.5, 212.5},
                        {"ngc7000_3", {314.7, 44.3}, 3, 101},
                        {"pole_5", {150.0, 85.0}, 5, 333}};

// FITS pixels count from 1.
void write_xylist(const std::string& path, const std::vector<FieldStar>& stars) {
    fitsfile* file = nullptr;
    int status = 0;
    // The leading "!" makes cfitsio overwrite an existing file. Without it a second run, or a
    // repeated call of the same benchmark, would fail on the file already there.
    const std::string replace = "!" + path;
    fits_create_file(&file, replace.c_str(), &status);
    char* names[] = {const_cast<char*>("X"), const_cast<char*>("Y"), const_cast<char*>("FLUX")};
    char* forms[] = {const_cast<char*>("1D"), const_cast<char*>("1D"), const_cast<char*>("1D")};
    // The table starts with no rows and cfitsio extends it as they are written. The order of the
    // names fixes the column numbers 1 to 3 used below.
    fits_create_tbl(file, BINARY_TBL, 0, 3, names, forms, nullptr, "FIELD", &status);
    for (std::size_t i = 0; i < stars.size(); ++i) {
        double x = stars[i].x + 1, y = stars[i].y + 1, flux = stars[i].flux;
        const auto row = static_cast<LONGLONG>(i + 1);
        fits_write_col(file, TDOUBLE, 1, row, 1, 1, &x, &status);
        fits_write_col(file, TDOUBLE, 2, row, 1, 1, &y, &status);
        fits_write_col(file, TDOUBLE, 3, row, 1, 1, &flux, &status);
    }
    fits_close_file(file, &status);
}

// Everything up to the loop is preparation and stays out of the timing; only solve_field and the
// check of its outcome are measured.
void solve(benchmark::State& state, const Field& field, bool hints) {
    const IndexSet& indexes = nightloom::solving::testing::installed_indexes();
    if (indexes.empty()) {
        state.SkipWithError("no index files installed");
        return;
    }
    // Arcseconds per pixel: 0.8 degrees gives 0.8 * 3600 / 1600 = 1.8, and 5 degrees gives 11.25.
    const double scale = field.width_deg * 3600 / WIDTH;
    const PlateSolution truth = pointing(field.centre, scale, field.rotation, false, WIDTH, HEIGHT);
    SolveRequest request;
    request.stars = nightloom::solving::testing::field_stars(indexes, truth, 50);
    request.width = WIDTH;
    request.height = HEIGHT;
    if (hints) {
        request.scale = ScaleRange{scale * 0.9, scale * 1.1};
        // The hinted centre is off the true one on purpose, about half a degree near the equator.
        // At declination 85 the 0.4 degrees of right ascension shrink to about 0.035 on the sky.
        request.position = PositionHint{{field.centre.ra_deg + 0.4, field.centre.dec_deg - 0.3}, 3};
    }
    // The blind run solves the same stars, so writing from the hinted one alone is enough.
    if (const char* folder = std::getenv("NIGHTLOOM_XYLIST_DIR"); folder && hints)
        write_xylist(std::string(folder) + "/" + field.name + ".xyls", request.stars);
    for (auto _ : state) {
        const SolveOutcome outcome = solve_field(indexes, request);
        if (!outcome.solution) state.SkipWithError(outcome.message.c_str());
    }
}

// Initialising this constant registers the benchmarks as a side effect; its value carries no
// information.
const bool registered = [] {
    for (const Field& field : FIELDS) {
        benchmark::RegisterBenchmark((std::string("solve/hints/") + field.name).c_str(),
                                     [&field](benchmark::State& state) { solve(state, field, true); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark((std::string("solve/blind/") + field.name).c_str(),
                                     [&field](benchmark::State& state) { solve(state, field, false); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    return true;
}();

}  // namespace
