// nightloom-cli align: the stacker's star-pattern search between two frames, for one subset
// ratio, on the frames as the stacker sees them (standardised; green plane of a colour frame),
// refined on the target's anchor stars as the stacker does.

#include "cli/command.h"
#include "cli/common/pre_processing.h"
#include "core/json_text.h"
#include "model/array_utils.h"
#include "stack/alignment.h"

#include <stelmatch/stelmatch.h>

#include <QCommandLineParser>
#include <QJsonArray>

#include <cstdio>

namespace nightloom::cli {

namespace {
constexpr const char* USAGE =
    "align [--ratio R] SOURCE TARGET\n"
    "  SOURCE, TARGET  image files, read and pre-processed under the settings in force\n"
    "  --ratio R       side of the centred subset searched, as a part of the frame's, in (0, 1] (default 1.0)\n"
    "\n"
    "Prints one JSON line: scale, rotation, translation, matched stars and the 3x3 matrix in\n"
    "whole-frame coordinates, or \"ok\": false and the error.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli align light_001.fits light_002.fits\n"
    "  nightloom-cli align --ratio 0.5 first.cr2 last.cr2";

void print(const JsonMembers& members) { std::printf("%s\n", qPrintable(json_object_text(members))); }

// The JSON line keeps the standard output machine-readable; the error output tells a person.
int failure(const QString& error) {
    print({{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
    std::fprintf(stderr, "nightloom-cli: %s\n", qPrintable(error));
    return EXIT_FAILED;
}

// Arguments are checked before the settings are loaded and the images read, so a wrong call ends
// quickly with the usage status. Later failures with the images or the search go through failure,
// which gives both the JSON line and the message for a person.
int align(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption ratio_option(QStringLiteral("ratio"), QString(), QStringLiteral("ratio"),
                                          QStringLiteral("1.0"));
    parser.addOption(ratio_option);
    // QCommandLineParser takes the first entry for the program name and skips it, hence the word
    // put in front.
    if (!parser.parse(QStringList{QStringLiteral("align")} + arguments)) return usage_error(USAGE, parser.errorText());
    bool ratio_ok = false;
    const double ratio = parser.value(ratio_option).toDouble(&ratio_ok);
    if (!ratio_ok || !(ratio > 0 && ratio <= 1))
        return usage_error(USAGE, QStringLiteral("--ratio is a number in (0, 1]"));
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) return usage_error(USAGE, QStringLiteral("SOURCE and TARGET are needed, and nothing else"));
    if (!load_settings()) return 1;

    QString problem;
    const ImagePtr source = pre_process_file(files[0], problem);
    if (!source) return failure(files[0] + QStringLiteral(" : ") + problem);
    const ImagePtr target = pre_process_file(files[1], problem);
    if (!target) return failure(files[1] + QStringLiteral(" : ") + problem);
    // One rectangle, computed from the target's size, is cut from both planes below, so the two
    // must have equal dimensions.
    if (!source->is_same_shape_as(*target))
        return failure(QStringLiteral("Image dimensions or color don't match. Source shape : %1 <=> Target shape : %2")
                           .arg(arrays::shape_text(source->data), arrays::shape_text(target->data)));

    const cv::Mat source_plane = source->detection_plane();
    const cv::Mat target_plane = target->detection_plane();
    const cv::Rect subset = alignment::centred_subset(target_plane.size(), ratio);
    try {
        // Both arguments are views into the planes, not copies, and the match found is in
        // coordinates that start at the subset's corner. That is why subset.tl() goes along to
        // whole_frame_alignment, together with the full source plane and anchor stars sought in
        // the full target plane.
        const stelmatch::TransformMatch match = stelmatch::find_transform(source_plane(subset), target_plane(subset));
        const alignment::Alignment aligned = alignment::whole_frame_alignment(
            match, subset.tl(), source_plane, stelmatch::find_anchor_stars(target_plane));
        const stelmatch::SimilarityTransform& whole = aligned.transform;
        const cv::Matx33d m = whole.params();
        QJsonArray matrix;
        for (int row = 0; row < 3; ++row) matrix.append(QJsonArray{m(row, 0), m(row, 1), m(row, 2)});
        // The figures come from two steps: matches counts the stars paired by the search in the
        // subset, while scale, rotation, translation, anchor_pairs and matrix belong to the
        // whole-frame result.
        print({{QStringLiteral("ok"), true},
               {QStringLiteral("scale"), whole.scale()},
               {QStringLiteral("rotation"), whole.rotation()},
               {QStringLiteral("translation"), QJsonArray{whole.translation().x, whole.translation().y}},
               {QStringLiteral("matches"), static_cast<int>(match.match_count())},
               {QStringLiteral("anchor_pairs"), static_cast<int>(aligned.anchor_pairs)},
               {QStringLiteral("matrix"), matrix}});
        return 0;
    } catch (const std::exception& error) {
        // OpenCV's exceptions derive from std::exception too, so an error raised by it also ends
        // as an "ok": false line.
        return failure(QString::fromUtf8(error.what()));
    }
}
}  // namespace

// The first argument becomes both the command word and the name of a static object,
// align_registration, whose constructor does the registering.
NIGHTLOOM_CLI_COMMAND(align, USAGE, "Find the transformation that maps SOURCE's stars onto TARGET's", align);

}  // namespace nightloom::cli
