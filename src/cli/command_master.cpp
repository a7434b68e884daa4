// nightloom-cli master: combines calibration frames into a master dark, flat, bias or dark-flat
// that the library of masters (calibration_library_path) can choose from.

#include "calibration/master_maker.h"
#include "cli/command.h"
#include "cli/common/progress.h"
#include "core/config.h"
#include "core/json_text.h"

#include <QCommandLineParser>

#include <cstdio>
#include <memory>

namespace nightloom::cli {

namespace {

// Checks a request for a master calibration frame, hands it to make_master() and prints the
// figures of the outcome. The positional arguments are consumed from the front, as kind, output
// and then frames, while options fill in the rejection threshold and the offset to take off.
// Everything that can be judged from the arguments alone, apart from kappa, is refused before the
// settings are loaded. While the frames are combined, a callback in the request feeds the progress
// display.
constexpr const char* USAGE =
    "master dark|flat|bias|dark-flat OUT.fits FRAME... [--kappa K] [--bias MASTER | --dark-flat MASTER]\n"
    "  dark|flat|bias|dark-flat   the kind of master to make\n"
    "  OUT.fits                   the master's file, written through a temporary name\n"
    "  FRAME...                   the calibration frames, FITS files that agree in size, Bayer pattern,\n"
    "                             binning, gain and, for darks and dark-flats, exposure\n"
    "  --kappa K                  leave out values more than K standard deviations from a pixel's median\n"
    "                             (default: the calibration_kappa setting, 3)\n"
    "  --bias MASTER              flats: the master bias taken off each flat frame\n"
    "  --dark-flat MASTER         flats: the master dark-flat taken off each flat frame instead\n"
    "\n"
    "The frames are combined a strip of rows at a time, so memory stays the same whatever their number.\n"
    "Darks, biases and dark-flats stay in ADU; a flat has its offset taken off, each frame brought to\n"
    "one level and every colour of its Bayer pattern normalised to 1. The master's header says what it\n"
    "is: IMAGETYP, NCOMBINE, EXPTIME, GAIN, OFFSET, CCD-TEMP (the frames' mean), binning, BAYERPAT,\n"
    "FILTER, INSTRUME, the dates of the first and last frame and HOTPIX, the hot pixels found.\n"
    "Its figures are printed as one JSON line.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli master dark ~/astro/masters/dark_300s.fits darks/*.fits\n"
    "  nightloom-cli master flat ~/astro/masters/flat_L.fits flats/*.fits --bias ~/astro/masters/bias.fits";

// A fact the master does not carry becomes null, which keeps it apart from a real zero such as
// gain 0.
QJsonValue optional_number(const std::optional<double>& value) { return value ? QJsonValue(*value) : QJsonValue(); }

// The two counts fall back to 0 when unset, while exposure, gain and temperature become null. A
// reader of the line therefore cannot tell an unset count from a count of zero.
QString summary_of(const FrameFacts& facts) {
    return json_object_text({{QStringLiteral("path"), facts.path},
                             {QStringLiteral("imagetyp"), facts.image_type},
                             {QStringLiteral("ncombine"), facts.combined.value_or(0)},
                             {QStringLiteral("size"), facts.size_text()},
                             {QStringLiteral("bayer_pattern"), facts.bayer_pattern},
                             {QStringLiteral("exposure"), optional_number(facts.exposure)},
                             {QStringLiteral("gain"), optional_number(facts.gain)},
                             {QStringLiteral("temperature"), optional_number(facts.temperature)},
                             {QStringLiteral("filter"), facts.filter},
                             {QStringLiteral("hot_pixels"), facts.hot_pixels.value_or(0)}});
}

int run_master(const QStringList& arguments) {
    QCommandLineParser parser;
    // The value name in the third place is what makes the option take a value; with it left empty
    // the option would be a plain switch.
    const QCommandLineOption kappa(QStringLiteral("kappa"), {}, QStringLiteral("K"));
    const QCommandLineOption bias(QStringLiteral("bias"), {}, QStringLiteral("MASTER"));
    const QCommandLineOption dark_flat(QStringLiteral("dark-flat"), {}, QStringLiteral("MASTER"));
    parser.addOptions({kappa, bias, dark_flat});
    // The parser skips the first entry as the program's name, so the command name is put there.
    // Without it the kind of master would be lost.
    if (!parser.parse(QStringList{QStringLiteral("master")} + arguments)) return usage_error(USAGE, parser.errorText());
    QStringList positional = parser.positionalArguments();
    // Three is the least that works: the kind, the output and one frame. The check also makes the
    // two takeFirst() calls below valid, since they need a list that is not empty.
    if (positional.size() < 3)
        return usage_error(USAGE, QStringLiteral("expected a kind, OUT.fits and at least one FRAME"));
    MasterRequest request;
    const std::optional<MasterKind> kind = kind_named(positional.takeFirst());
    if (!kind) return usage_error(USAGE, QStringLiteral("the kind must be dark, flat, bias or dark-flat"));
    request.kind = *kind;
    request.output = positional.takeFirst();
    // What is left after the two takeFirst() calls. In "dark out.fits a.fits b.fits" the frames
    // are a.fits and b.fits.
    request.frames = positional;
    if (parser.isSet(bias) && parser.isSet(dark_flat))
        return usage_error(USAGE, QStringLiteral("--bias and --dark-flat both take an offset off: choose one"));
    // With neither option given, value() returns an empty string, and an empty offset_master
    // stands for no offset file. The test below relies on that to let darks and biases through.
    request.offset_master = parser.isSet(bias) ? parser.value(bias) : parser.value(dark_flat);
    if (!request.offset_master.isEmpty() && request.kind != MasterKind::flat)
        return usage_error(USAGE, QStringLiteral("only flats have a bias or dark-flat taken off"));
    if (!load_settings()) return EXIT_FAILED;
    // The setting serves as the default, so it can be read only after load_settings(); a --kappa
    // on the command line then replaces it.
    request.kappa = config::get_calibration_kappa();
    if (parser.isSet(kappa)) {
        bool ok = false;
        request.kappa = parser.value(kappa).toDouble(&ok);
        if (!ok || !(request.kappa >= 1 && request.kappa <= 10))
            return usage_error(USAGE, QStringLiteral("--kappa must be a number from 1 to 10, not '%1'")
                                          .arg(parser.value(kappa)));
    }
    // The number of rows is not known yet, so this one is a placeholder with a total of 1 until
    // the first callback brings the real figure.
    auto progress = std::make_unique<Progress>("master", "rows", 1);
    int total_rows = 0;
    // Captures the local variables by reference, so the callback may run only while this function
    // does. A changed total starts a new display: a first call of (64, 2000) finds total_rows at
    // 0, makes a display for 2000 rows and then moves it to 64. Later calls with 2000 only update
    // it.
    request.progress = [&](int done, int total) {
        if (total != total_rows) progress = std::make_unique<Progress>("master", "rows", total_rows = total);
        progress->update(done);
    };
    try {
        const FrameFacts master = make_master(request);
        // The display is destroyed before anything is printed, here and in the handler below. The
        // callback dereferences this pointer, so it must not be called from here on.
        progress.reset();
        std::fprintf(stdout, "%s\n", summary_of(master).toUtf8().constData());
    } catch (const CalibrationError& error) {
        progress.reset();
        std::fprintf(stderr, "nightloom-cli: cannot make the master: %s\n", error.what());
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace

NIGHTLOOM_CLI_COMMAND(master, USAGE, "Combine calibration frames into a master dark, flat, bias or dark-flat",
                      run_master);

}  // namespace nightloom::cli
