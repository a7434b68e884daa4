// nightloom-cli solve: where on the sky each frame points and which catalogued objects it shows,
// from the frame's brightest stars matched against the installed astrometric index files.

#include "cli/command.h"
#include "cli/common/number_argument.h"
#include "cli/common/field_solving.h"
#include "cli/common/pre_processing.h"
#include "cli/common/progress.h"
#include "core/json_text.h"
#include "solving/plate_solver.h"

#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <optional>

namespace nightloom::cli {

namespace {
// The same text serves the usage errors below and the command's registration at the end of the
// file. Its defaults are plain words, not computed: the radius of 5 repeats a literal in solve()
// and the 20 seconds stands for solving::DEFAULT_TIME_LIMIT, so a change to either has to be made
// here too.
constexpr const char* USAGE =
    "solve [--scale-low A --scale-high B] [--ra R --dec D [--radius DEG]] [--time-limit S] FILE...\n"
    "  FILE                   image files, read and pre-processed under the settings in force\n"
    "  --scale-low A          smallest pixel scale to consider, in arcseconds per pixel\n"
    "  --scale-high B         largest pixel scale to consider (with --scale-low; default: from the\n"
    "                         file's XPIXSZ / PIXSIZE1 and FOCALLEN or the optics settings, else any)\n"
    "  --ra R                 where the field is thought to be, J2000 degrees (default: the file's\n"
    "                         RA / DEC or OBJCTRA / OBJCTDEC, else anywhere)\n"
    "  --dec D                its declination, with --ra\n"
    "  --radius DEG           how far from it the field's centre may lie (default 5)\n"
    "  --time-limit S         seconds per file before giving up (default 20)\n"
    "\n"
    "Prints one JSON line per file: \"file\", \"solved\", and for a solved field the centre's \"ra_deg\"\n"
    "and \"dec_deg\" (J2000) with their sexagesimal \"ra_text\" and \"dec_text\", \"scale_arcsec\" per\n"
    "pixel, \"rotation_deg\" (the position angle of the picture's up, east of north),\n"
    "\"width_deg\", \"height_deg\", \"mirrored\", and the catalogued \"objects\" in the field (each\n"
    "\"name\", \"ra_deg\", \"dec_deg\", pixel \"x\" and \"y\" from the top-left pixel, \"radius_px\");\n"
    "\"time_s\" spent, and a \"message\" saying why a field did not solve or which hint was wrong.\n"
    "Index files are read from /usr/share/astrometry and ~/.local/share/nightloom/astrometry.\n"
    "Exits with status 0 when every file solved, 1 otherwise.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli solve light_001.fits\n"
    "  nightloom-cli solve --scale-low 1.5 --scale-high 1.8 --ra 83.8 --dec -5.4 m42_*.fits";

// What the command line says about the field, the same for every FILE. An empty optional means the
// option was not given, and the hint that frame_request() found for the frame then stays in force.
struct Overrides {
    std::optional<solving::ScaleRange> scale;
    std::optional<solving::PositionHint> position;
    double time_limit = solving::DEFAULT_TIME_LIMIT;
};

// Checks every option first, then loads the settings, then handles the files one by one. A bad
// option therefore ends the run before any file is read, while a file that fails only marks the
// run as failed and the next one is still tried.
int solve(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption scale_low(QStringLiteral("scale-low"), {}, QStringLiteral("A"));
    const QCommandLineOption scale_high(QStringLiteral("scale-high"), {}, QStringLiteral("B"));
    const QCommandLineOption ra(QStringLiteral("ra"), {}, QStringLiteral("R"));
    const QCommandLineOption dec(QStringLiteral("dec"), {}, QStringLiteral("D"));
    const QCommandLineOption radius(QStringLiteral("radius"), {}, QStringLiteral("DEG"));
    const QCommandLineOption time_limit(QStringLiteral("time-limit"), {}, QStringLiteral("S"));
    parser.addOptions({scale_low, scale_high, ra, dec, radius, time_limit});
    // QCommandLineParser takes the first element for the program's name and skips it, so the
    // command's name is put in front; without it the first argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("solve")} + arguments)) return usage_error(USAGE, parser.errorText());
    const QStringList files = parser.positionalArguments();
    if (files.isEmpty()) return usage_error(USAGE, QStringLiteral("at least one FILE is needed"));

    Overrides overrides;
    // One bound without the other is refused, so the code below can read both values once either
    // is set.
    if (parser.isSet(scale_low) != parser.isSet(scale_high))
        return usage_error(USAGE, QStringLiteral("--scale-low and --scale-high go together"));
    if (parser.isSet(scale_low)) {
        const auto low = number_in(parser.value(scale_low), 1e-3, 1e5);
        const auto high = number_in(parser.value(scale_high), 1e-3, 1e5);
        // Equal bounds pass, which pins the scale to one value: 1.6 and 1.6 is accepted, 1.8 and
        // 1.5 is not.
        if (!low || !high || *low > *high)
            return usage_error(USAGE, QStringLiteral("--scale-low and --scale-high are arcseconds per pixel, low first"));
        overrides.scale = solving::ScaleRange{*low, *high};
    }
    if (parser.isSet(ra) != parser.isSet(dec)) return usage_error(USAGE, QStringLiteral("--ra and --dec go together"));
    // The pair check above has already run, so testing --ra alone is enough to know that both
    // coordinates are there.
    if (parser.isSet(radius) && !parser.isSet(ra)) return usage_error(USAGE, QStringLiteral("--radius needs --ra and --dec"));
    if (parser.isSet(ra)) {
        const auto right_ascension = number_in(parser.value(ra), -360, 360);
        const auto declination = number_in(parser.value(dec), -90, 90);
        // The default goes through the same parsing as a typed radius, so both reach the hint in
        // one form.
        const auto reach = number_in(parser.isSet(radius) ? parser.value(radius) : QStringLiteral("5"), 0.01, 180);
        if (!right_ascension || !declination) return usage_error(USAGE, QStringLiteral("--ra and --dec are degrees"));
        if (!reach) return usage_error(USAGE, QStringLiteral("--radius is degrees, from 0.01 to 180"));
        // Negative right ascensions are accepted and wrapped into 0 up to but not including 360.
        // Adding 360 first keeps fmod's argument from being negative: -10 becomes 350, 83.8
        // becomes 443.8 and then 83.8 again, and 360 becomes 0.
        overrides.position = solving::PositionHint{{std::fmod(*right_ascension + 360.0, 360.0), *declination}, *reach};
    }
    if (parser.isSet(time_limit)) {
        const auto seconds = number_in(parser.value(time_limit), 0.1, 3600);
        if (!seconds) return usage_error(USAGE, QStringLiteral("--time-limit is seconds, from 0.1 to 3600"));
        overrides.time_limit = *seconds;
    }
    // Has to come before the loop, since both the pre-processing and the optics hints depend on
    // the settings.
    if (!load_settings()) return EXIT_FAILED;

    const solving::IndexSet& indexes = command_line_indexes();
    // Index problems go to stderr once, before any file, and do not stop the run: stdout carries
    // only the JSON lines, and the remaining indexes may still solve the fields.
    for (const std::string& problem : indexes.problems()) std::fprintf(stderr, "nightloom-cli: %s\n", problem.c_str());
    bool all_solved = true;
    Progress progress("solve", "files", static_cast<int>(files.size()));
    int done = 0;
    for (const QString& path : files) {
        // A list of members rather than a QJsonObject, which would sort its keys; here "file"
        // stays first on the line.
        JsonMembers line{{QStringLiteral("file"), path}};
        QString problem;
        const ImagePtr frame = pre_process_file(path, problem);
        if (!frame) {
            line.emplace_back(QStringLiteral("solved"), false);
            line.emplace_back(QStringLiteral("message"), problem);
        } else {
            // The request starts with the hints drawn from the frame and the settings. Each
            // override then replaces its hint as a whole, so a given position brings its own
            // radius and nothing of the file's pointing is mixed in.
            solving::SolveRequest request = frame_request(*frame, overrides.time_limit);
            if (overrides.scale) request.scale = overrides.scale;
            if (overrides.position) request.position = overrides.position;
            const solving::SolveOutcome outcome = solving::solve_field(indexes, request);
            const JsonMembers result = outcome_json(outcome);
            line.insert(line.end(), result.begin(), result.end());
            if (!outcome.solution)
                progress.print_line(stderr, QStringLiteral("nightloom-cli: %1: %2").arg(path, QString::fromStdString(outcome.message)));
            // One unsolved field settles the exit status for good, whatever the later files give.
            all_solved = all_solved && outcome.solution;
        }
        if (!frame) {
            all_solved = false;
            progress.print_line(stderr, QStringLiteral("nightloom-cli: %1: %2").arg(path, problem));
        }
        // Printed as soon as the file is finished, so a reader of the pipe gets results during a
        // long run, and a file that could not be read still has its line.
        progress.print_line(stdout, json_object_text(line));
        progress.update(++done);
    }
    return all_solved ? EXIT_DONE : EXIT_FAILED;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(solve, USAGE, "Find where on the sky each FILE points and the catalogued objects it shows",
                      solve);

}  // namespace nightloom::cli
