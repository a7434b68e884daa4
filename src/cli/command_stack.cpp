// nightloom-cli stack: frames stacked in the given order exactly as a session stacks them (the
// running profile's pre-process chain and stacker, the user's calibration settings), written as
// the linear 32-bit float FITS that a session saves, with a JSON account of every frame.

#include "cli/command.h"
#include "cli/common/field_solving.h"
#include "cli/common/frame_report_json.h"
#include "cli/common/pre_processing.h"
#include "cli/common/progress.h"
#include "cli/common/stacking_choice.h"
#include "core/config.h"
#include "core/json_text.h"
#include "logic/controller.h"
#include "model/filter_stacks.h"
#include "model/profiles.h"
#include "output/linear_fits_writer.h"
#include "processing/intake/pre_process.h"
#include "stack/stacker.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace nightloom::cli {

namespace {
// The compiler joins these adjacent literals, so NIGHTLOOM_CLI_MODE_HELP has to expand to a string
// literal that ends its own line.
constexpr const char* USAGE =
    "stack [--profile visual|photo] [--mode mean|clip|sum] [--solve-time S] OUT.fits FRAME...\n"
    "  OUT.fits                the linear stack written, 32-bit float FITS\n"
    "  FRAME                   image files, stacked in the order given; the first is the reference\n"
    "  --profile visual|photo  running profile (default: the profile setting). visual: each frame\n"
    "                          aligned on a subset of its stars and combined by a plain mean, as fast\n"
    "                          as possible; photo: aligned on more stars and combined by a\n"
    "                          sigma-clipped mean, which drops satellite trails and hot pixels\n" NIGHTLOOM_CLI_MODE_HELP
    "  --solve-time S          seconds the plate solve of the stack may take, 0 for none (default 20)\n"
    "\n"
    "Frames are calibrated, debayered and aligned as a session does, under the settings in force\n"
    "(master dark and flat, hot pixels, bayer pattern). Prints one JSON line: \"ok\", \"output\",\n"
    "\"profile\", \"mode\", \"stacked\" and \"discarded\" frame counts, \"total_exposure\" in seconds\n"
    "when the frames knew theirs, and \"frames\": for each file \"file\", \"stacked\" (true or false),\n"
    "\"reference\" for the first one stacked, its alignment on the reference (\"matches\", \"scale\",\n"
    "\"rotation\" in radians, \"translation\" in pixels and the 2x3 \"matrix\"), the share of its\n"
    "pixels that the clipping left out (\"rejected\") or the \"error\" that kept it out, and its\n"
    "\"quality\": the \"verdict\" (reference, accepted, rejected by the quality gate, failed) with the\n"
    "\"reason\", \"stars\", \"fwhm\" in pixels (\"fwhm_arcsec\" when the optics are known),\n"
    "\"eccentricity\", sky \"background\" and \"noise\" per channel, \"matches\", \"shift\" of the\n"
    "frame's centre, \"rotation\" in degrees and \"transparency\" (its stars' light against the\n"
    "reference's). The quality gate (setting quality_gate; on in the\n"
    "photo profile) keeps out frames whose stars swell, fade or drown in a brighter sky. The stack is\n"
    "plate solved (hints from the first frame's file and the optics settings, as `solve` takes them):\n"
    "\"field\" is the `solve` command's account of it, and a solved stack's FITS carries its sky\n"
    "coordinates. Fails when no frame could be stacked or OUT.fits could not be written, not when\n"
    "the stack does not solve.\n"
    "\n"
    "Mono frames taken through filters (FITS FILTER) get a stack per filter, all aligned on the\n"
    "first frame: each is written beside OUT.fits with its filter in the name (OUT_L.fits,\n"
    "OUT_Ha.fits; OUT_none.fits for frames that name none) in place of OUT.fits, plate solved on\n"
    "the deepest of them, and \"filters\" lists them in the palettes' order (L, R, G, B, Ha, OIII,\n"
    "SII, any other): each \"filter\" with its \"stacked\" frames, \"total_exposure\" when known and\n"
    "\"output\", or the \"error\" that kept it from being written.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli stack m42.fits ~/captures/m42/*.fits\n"
    "  nightloom-cli stack --profile photo --mode mean m42.fits light_*.cr2\n"
    "  nightloom-cli stack --profile photo m42.fits light_*.cr2 | jq '.frames[] | select(.stacked == false)'";

// The stacker driven in the calling thread, one frame at a time, as its worker thread would.
class DirectStacker : public Stacker {
public:
    using Stacker::Stacker;
    // Returns once the frame has been handled, so the caller can read size(), last_alignment() and
    // last_rejected_fraction() for this very frame right afterwards.
    void stack(const ImagePtr& frame) { _handle_item(frame); }
};

// Gives the alignment as members that stack() merges into the frame's account. The rotation is in
// radians, unlike the one in "quality", which is in degrees.
QJsonObject alignment_of(const Stacker::Alignment& alignment) {
    const stelmatch::SimilarityTransform& transform = alignment.transform;
    const cv::Matx33d m = transform.params();
    QJsonArray matrix;
    // Only the first two rows are written: the third row of such a homogeneous matrix is always 0,
    // 0, 1. A pure shift by 3 and -2 pixels reads [[1,0,3],[0,1,-2]].
    for (int row = 0; row < 2; ++row) matrix.append(QJsonArray{m(row, 0), m(row, 1), m(row, 2)});
    return {{QStringLiteral("matches"), alignment.match_count},
            {QStringLiteral("scale"), transform.scale()},
            {QStringLiteral("rotation"), transform.rotation()},
            {QStringLiteral("translation"), QJsonArray{transform.translation().x, transform.translation().y}},
            {QStringLiteral("matrix"), matrix}};
}

// Guards the frames against being overwritten. Absolute paths catch the same file spelled
// relatively, even when it does not exist yet; canonical paths also catch symbolic links.
bool same_file(const QString& a, const QString& b) {
    const QFileInfo first(a), second(b);
    // The existence tests matter: canonicalFilePath() is empty for a missing file, so two
    // different missing files would otherwise compare as equal.
    return first.absoluteFilePath() == second.absoluteFilePath() ||
           (first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath());
}

// Where a filter's stack goes: beside OUT.fits, its filter in the name.
QString filter_output(const QString& output, const QString& filter) {
    // completeBaseName() drops only the last suffix, so m42.v2.fits keeps "m42.v2" as its base and
    // "fits" as its suffix. An output named without a suffix gets "fits".
    const QFileInfo out(output);
    const QString suffix = out.suffix().isEmpty() ? QStringLiteral("fits") : out.suffix();
    return out.dir().filePath(filter_stack_file_base(out.completeBaseName(), filter) + QLatin1Char('.') + suffix);
}

// The frames' total exposure over every filter, when some frame told its own.
std::optional<double> total_exposure(const Image& result) {
    // Without per-filter stacks the image's own record is the only source, and an unknown exposure
    // gives an empty result rather than 0, so the summary leaves the member out.
    if (!result.filter_stacks) {
        if (result.stack_record && result.stack_record->exposure_known) return result.stack_record->total_exposure;
        return std::nullopt;
    }
    // Stays empty until one filter knows its exposure, and filters that do not are passed over:
    // 600 s in L, unknown in R and 300 s in Ha give 900 s.
    std::optional<double> total;
    for (const FilterStack& stack : *result.filter_stacks)
        if (stack.record.exposure_known) total = total.value_or(0.0) + stack.record.total_exposure;
    return total;
}

// Solves the stack, keeping its sky coordinates in it when it solves; gives the account.
QJsonObject solve_stack(Image& stack, const Image& first_frame, double time_limit) {
    // Hints found on the stack itself come first. The first frame's file fills only the gaps, as
    // its optics and pointing also describe the stack that was aligned on it.
    solving::SolveRequest request = frame_request(stack, time_limit);
    if (!request.scale) request.scale = solving::scale_hint(first_frame, optics_settings());
    if (!request.position) request.position = solving::position_hint(first_frame);
    const solving::SolveOutcome outcome = solving::solve_field(command_line_indexes(), request);
    // Set on the image before the caller writes it, which is how the coordinates get into the
    // FITS. A stack that does not solve keeps its sky_wcs as it was.
    if (outcome.solution) stack.sky_wcs = outcome.solution->wcs();
    QJsonObject account;
    for (const auto& [key, value] : outcome_json(outcome)) account.insert(key, value);
    return account;
}

// Every filter's stack written beside OUT.fits, all with the sky coordinates of the deepest one;
// gives the exit status once the summary is printed.
int write_filter_stacks(const Image& result, const Image& first_frame, const QString& output, const QStringList& frames,
                        double solve_time, JsonMembers& summary, Progress& progress) {
    // These images are kept in one list through solving and writing, because the coordinates set
    // on them below have to be there when the files are written. The caller makes sure there is at
    // least one filter stack; with none, the dereference of deepest would be invalid.
    std::vector<ImagePtr> stacks;
    for (const FilterStack& stack : *result.filter_stacks) stacks.push_back(filter_stack_image(result, stack));
    // The stack with the most frames is the one solved. On a tie max_element gives the first, so
    // counts of 12, 30 and 30 choose the second stack.
    const auto deepest = std::max_element(stacks.begin(), stacks.end(), [](const ImagePtr& a, const ImagePtr& b) {
        return a->stack_record->frame_count < b->stack_record->frame_count;
    });
    if (solve_time > 0) {
        summary.emplace_back(QStringLiteral("field"), solve_stack(**deepest, first_frame, solve_time));
        // One solve serves all the filters since their stacks share the first frame's pixel grid.
        // If it failed, this copies the deepest stack's unsolved state to the others.
        for (const ImagePtr& stack : stacks) stack->sky_wcs = (*deepest)->sky_wcs;
    }
    QJsonArray accounts;
    QStringList unwritten;
    for (const ImagePtr& stack : stacks) {
        const QString destination = filter_output(output, *stack->filter);
        QJsonObject account{{QStringLiteral("filter"), *stack->filter},
                            {QStringLiteral("stacked"), stack->stack_record->frame_count}};
        if (stack->stack_record->exposure_known)
            account.insert(QStringLiteral("total_exposure"), stack->stack_record->total_exposure);
        QString error;
        // stack() has compared the frames with OUT.fits only. The names with a filter in them are
        // known only now, so each is checked before its write: with m42.fits as output, a frame
        // called m42_L.fits would be hit by the L stack.
        if (std::any_of(frames.begin(), frames.end(),
                        [&](const QString& frame) { return same_file(destination, frame); }))
            error = QStringLiteral("%1 would overwrite a frame").arg(destination);
        else if (const WriteOutcome outcome = write_linear_fits(*stack, destination); !outcome.success)
            error = QStringLiteral("could not write ") + destination +
                    (outcome.details.isEmpty() ? QString() : QStringLiteral(" : ") + outcome.details);
        // A filter that fails gets its error in its own account and the loop goes on, so the other
        // stacks are still written.
        if (error.isEmpty()) {
            account.insert(QStringLiteral("output"), destination);
        } else {
            account.insert(QStringLiteral("error"), error);
            unwritten << destination;
        }
        accounts.append(account);
    }
    // The verdict is known only after the last write, yet it goes to the front so that "ok" opens
    // the JSON line.
    summary.insert(summary.begin(), {QStringLiteral("ok"), unwritten.isEmpty()});
    summary.emplace_back(QStringLiteral("filters"), accounts);
    progress.print_line(stdout, json_object_text(summary));
    if (!unwritten.isEmpty())
        progress.print_line(stderr,
                            QStringLiteral("nightloom-cli: could not write ") + unwritten.join(QStringLiteral(", ")));
    // A single unwritten filter makes the whole command fail, even though the other files are in
    // place. A failed plate solve does not count.
    return unwritten.isEmpty() ? EXIT_DONE : EXIT_FAILED;
}

// Runs in three stages: the options and paths are checked, the frames are pushed through the
// stacker one after another in this thread, and then the accounts are completed and the result is
// solved and written. The stacker delivers its image and its reports through signals, which the
// lambdas below collect.
int stack(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption profile_option(QStringLiteral("profile"), QString(), QStringLiteral("profile"));
    const QCommandLineOption mode_option(QStringLiteral("mode"), QString(), QStringLiteral("mode"));
    const QCommandLineOption solve_time_option(QStringLiteral("solve-time"), QString(), QStringLiteral("S"));
    parser.addOptions({profile_option, mode_option, solve_time_option});
    if (!parser.parse(QStringList{QStringLiteral("stack")} + arguments)) return usage_error(USAGE, parser.errorText());
    const QStringList positional = parser.positionalArguments();
    if (positional.size() < 2) return usage_error(USAGE, QStringLiteral("OUT.fits and at least one FRAME are needed"));
    // The name is checked here so that the choice can be dereferenced later without a test.
    if (parser.isSet(mode_option) && !is_stacking_choice_name(parser.value(mode_option)))
        return usage_error(USAGE, QStringLiteral("--mode is mean, clip or sum"));
    double solve_time = solving::DEFAULT_TIME_LIMIT;
    if (parser.isSet(solve_time_option)) {
        bool ok = false;
        solve_time = parser.value(solve_time_option).toDouble(&ok);
        if (!ok || !(solve_time >= 0 && solve_time <= 3600))
            return usage_error(USAGE, QStringLiteral("--solve-time is seconds, from 0 to 3600"));
    }
    const QString& output = positional.first();
    const QStringList frames = positional.mid(1);
    // Checked before any work, as the output is written only at the end and a mistake would cost a
    // source frame after a long run.
    for (const QString& frame : frames)
        if (same_file(output, frame))
            return usage_error(USAGE, QStringLiteral("OUT.fits would overwrite the frame ") + frame);
    if (!load_settings()) return EXIT_FAILED;

    // Read after load_settings() because the default is the profile from the settings. The check
    // on the name therefore also waits until here.
    QString profile_name = parser.value(profile_option);
    if (profile_name.isEmpty())
        profile_name =
            config::get_profile() == Controller::PHOTO_PROFILE ? QStringLiteral("photo") : QStringLiteral("visual");
    if (profile_name != QLatin1String("visual") && profile_name != QLatin1String("photo"))
        return usage_error(USAGE, QStringLiteral("--profile is visual or photo"));
    const RunningProfile& profile = *Controller::profiles().at(
        profile_name == QLatin1String("photo") ? Controller::PHOTO_PROFILE : Controller::VISUAL_PROFILE);

    // Built once and reused for every frame, so that all of them are pre-processed under the same
    // profile and intake settings.
    const std::vector<ProcessorPtr> stages = make_pre_process_stages(profile, IntakeSettings::current());
    // The stacker's constructor asks for a queue, but nothing is put in this one: the frames go
    // straight to DirectStacker::stack(). It is declared before the stacker and so is destroyed
    // after it.
    SignalingQueue unused_queue;
    DirectStacker stacker(unused_queue, profile, StackingSettings::current());
    const StackingChoice choice = *stacking_choice(parser.value(mode_option), profile);
    stacker.set_stacking_mode(choice.mode);
    stacker.set_sigma_clipping(choice.sigma_clipping);
    ImagePtr result;
    // A connection to a lambda without a context object runs during the emit, in this thread, so
    // result is current when stack() returns. Each new result replaces the one before, and after
    // the loop it holds the last stack, or null if no frame was ever stacked.
    QObject::connect(&stacker, &Stacker::new_result_signal, [&result](const ImagePtr& image) { result = image; });
    // By the frame's path, as given (frames of two folders may share a name): a reference that
    // the quality gate replaces is reported again.
    QHash<QString, FrameReport> reports;
    // Capturing by reference is sound because reports and stacker live in the same function and no
    // frame is handled after it returns.
    QObject::connect(&stacker, &Stacker::frame_reported_signal,
                     [&reports](const FrameReport& report) { reports.insert(report.identity(), report); });

    QJsonArray accounts;
    int discarded = 0;
    ImagePtr first_stacked;  // its file's optics and pointing are the solve's hints
    Progress progress("stack", "frames", static_cast<int>(frames.size()));
    // Every path gets an account, in the order given, whether it was stacked or not.
    for (const QString& path : frames) {
        QJsonObject account{{QStringLiteral("file"), path}};
        QString problem;
        const ImagePtr frame = pre_process_file(path, stages, problem);
        if (frame) {
            // Created just before the frame is stacked and dropped with it, so the text read below
            // belongs to this frame and not to an earlier one.
            const ProblemRecorder problems;
            // stack() returns nothing, so success is read from the growth of size(): from 4 to 5
            // means stacked, still 4 means left out. A size of 0 beforehand marks the reference.
            const int size_before = stacker.size();
            stacker.stack(frame);
            if (stacker.size() > size_before) {
                // Set once and then kept, since the later solve needs one frame's file for its
                // hints. It is dereferenced there only when a result exists.
                if (!first_stacked) first_stacked = frame;
                account.insert(QStringLiteral("stacked"), true);
                if (size_before == 0) account.insert(QStringLiteral("reference"), true);
                if (stacker.last_alignment()) {
                    const QJsonObject alignment = alignment_of(*stacker.last_alignment());
                    // Merged member by member, so that "matches", "scale" and the rest stand
                    // directly in the frame's account and not in a nested object.
                    for (auto member = alignment.begin(); member != alignment.end(); ++member)
                        account.insert(member.key(), member.value());
                }
                if (const auto rejected = stacker.last_rejected_fraction())
                    account.insert(QStringLiteral("rejected"), *rejected);
            } else {
                // A fallback text is needed because the non-empty problem is what marks the frame
                // as discarded below.
                problem = problems.last.isEmpty() ? QStringLiteral("not stacked") : problems.last;
            }
        }
        // Both kinds of failure meet here, a file that could not be pre-processed and a frame the
        // stacker left out, so each is counted once.
        if (!problem.isEmpty()) {
            account.insert(QStringLiteral("stacked"), false);
            account.insert(QStringLiteral("error"), problem);
            ++discarded;
        }
        accounts.append(account);
        progress.update(static_cast<int>(accounts.size()));
    }
    // A second pass, because a frame's report can still change while later frames are stacked.
    // Doing this inside the loop would fix the reference's verdict too early.
    for (auto account = accounts.begin(); account != accounts.end(); ++account) {
        // toObject() gives a copy, which is why the changed object is assigned back at the end of
        // the turn.
        QJsonObject object = account->toObject();
        const auto report = reports.constFind(object.value(QStringLiteral("file")).toString());
        // A frame that failed before it reached the stacker has no report, and its account stays
        // without "quality".
        if (report == reports.constEnd()) continue;
        object.insert(QStringLiteral("quality"), frame_report_json(*report));
        // Asking for "stacked" as well keeps the count right: a frame turned away on arrival
        // already has false here and was counted in the loop, whereas a replaced reference still
        // says true and is counted now.
        if (report->verdict == FrameVerdict::rejected && object.value(QStringLiteral("stacked")).toBool()) {
            // A reference that a better frame replaced.
            object.insert(QStringLiteral("stacked"), false);
            object.remove(QStringLiteral("reference"));
            object.insert(QStringLiteral("error"), report->reason);
            ++discarded;
        }
        *account = object;
    }

    // Built only after the second pass, which can still raise the discarded count. As a list it
    // keeps this order, and "ok" is put in front once the outcome is known.
    JsonMembers summary{{QStringLiteral("profile"), profile_name},
                        {QStringLiteral("mode"), choice.name},
                        {QStringLiteral("stacked"), stacker.size()},
                        {QStringLiteral("discarded"), discarded}};
    // Left out entirely when no frame told its exposure, so a reader never takes an unknown total
    // for zero seconds.
    if (const std::optional<double> exposure = result ? total_exposure(*result) : std::nullopt)
        summary.emplace_back(QStringLiteral("total_exposure"), *exposure);
    summary.emplace_back(QStringLiteral("frames"), accounts);
    // Has to precede everything that dereferences result or first_stacked. The summary is still
    // printed, so the accounts show why each frame was refused.
    if (!result) {
        summary.insert(summary.begin(), {QStringLiteral("ok"), false});
        summary.emplace_back(QStringLiteral("error"), QStringLiteral("no frame could be stacked"));
        progress.print_line(stdout, json_object_text(summary));
        progress.print_line(stderr, QStringLiteral("nightloom-cli: no frame could be stacked"));
        return EXIT_FAILED;
    }
    // The test for an empty list protects write_filter_stacks(), which needs at least one stack to
    // pick the deepest from.
    if (result->filter_stacks && !result->filter_stacks->empty())
        return write_filter_stacks(*result, *first_stacked, output, frames, solve_time, summary, progress);
    // Solved before the write, since solve_stack() puts the sky coordinates into the image that is
    // then saved.
    if (solve_time > 0) summary.emplace_back(QStringLiteral("field"), solve_stack(*result, *first_stacked, solve_time));
    const WriteOutcome outcome = write_linear_fits(*result, output);
    summary.insert(summary.begin(), {QStringLiteral("ok"), outcome.success});
    // Goes in second place, behind the "ok" just inserted, so the line starts with "ok", "output",
    // "profile". It is present even when the write failed.
    summary.insert(summary.begin() + 1, {QStringLiteral("output"), output});
    if (!outcome.success)
        summary.emplace_back(QStringLiteral("error"),
                             QStringLiteral("could not write ") + output +
                                 (outcome.details.isEmpty() ? QString() : QStringLiteral(" : ") + outcome.details));
    progress.print_line(stdout, json_object_text(summary));
    if (!outcome.success) progress.print_line(stderr, QStringLiteral("nightloom-cli: could not write ") + output);
    // Only the write decides the status; an unsolved field shows in "field" alone.
    return outcome.success ? EXIT_DONE : EXIT_FAILED;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(stack, USAGE, "Stack FRAMEs in order as a session would and write the linear stack as FITS",
                      stack);

}  // namespace nightloom::cli
