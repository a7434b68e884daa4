// nightloom-cli simulate: writes synthetic star frames into a folder one after the other, as a
// camera's capture software would, to feed the scanner and measure the chain without a sky. With
// --picture the sky is a real photograph's nebulosity under a dense star field, with hot pixels.

#include "cli/command.h"
#include "cli/common/number_argument.h"
#include "cli/common/progress.h"
#include "cli/simulator/catalog_sky.h"
#include "cli/simulator/session.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>
#include <variant>

namespace nightloom::cli {

namespace {

// Turns a command line into the settings of a simulated session and writes its frames at a steady
// pace. parse takes the two-value options out of the arguments, lets Qt's parser read the rest,
// and checks values and combinations, giving either a Settings or the text of the problem.
// run_simulate then draws a seed if none was given, prepares the folder, looks up the catalog
// stars if asked, builds the session and writes frame after frame. The folder is not touched
// before the whole command line has been accepted.
constexpr const char* USAGE =
    "simulate OUTDIR [--count N] [--interval SECONDS] [--format fits|fits-rggb|png|tiff|jpg] [--size WxH] "
    "[--stars N] [--drift PX] [--rotation DEG] [--wander FRAMES] [--camera-angle DEG] [--offset DX,DY] [--seed N] "
    "[--picture IMAGE | --object] [--hot-pixels N] "
    "[--fwhm PX] [--seeing-jitter FRACTION] [--sky-level ELECTRONS] [--transparency FRACTION] [--noise-free] [--catalog RA DEC [--fov DEG] "
    "[--position-angle DEG]] [--dark | --flat | --bias | --sensor] [--temperature C] [--exposure SECONDS] [--gain G] "
    "[--sensor-seed N] [--filter NAME] [--first-number N] [--object-name NAME] [--pointing RA DEC] "
    "[--pixel-size UM] [--focal-length MM]\n"
    "  OUTDIR                     folder the frames are written into, created when missing\n"
    "  --count N                  frames to write (default 10)\n"
    "  --interval SECONDS         time from one frame's start to the next (default 0)\n"
    "  --format FORMAT            fits (grey), fits-rggb (bayer mosaic), png, tiff or jpg (colour) (default fits-rggb)\n"
    "  --size WxH                 frame size in pixels (default 4144x2822)\n"
    "  --stars N                  mean number of stars in a frame (default 300)\n"
    "  --drift PX                 drift from one frame to the next, in pixels (default 1.5)\n"
    "  --rotation DEG             rotation from one frame to the next about the centre, in degrees (default 0.02)\n"
    "  --wander FRAMES            the field swings about its first position and comes back every FRAMES frames,\n"
    "                             as a mount's periodic error swings it, its largest steps --drift and --rotation\n"
    "                             (default 0: a steady drift that walks the field away)\n"
    "  --camera-angle DEG         the camera turned by DEG about the frame centre from the first frame on,\n"
    "                             as on another night of the same sky (the same --seed)\n"
    "  --offset DX,DY             the first frame pointed DX, DY pixels away, as on another night\n"
    "  --seed N                   seed of the sky, for the same frames again (default: random, printed)\n"
    "  --picture IMAGE            lay the stars over the nebulosity of a colour photograph, with hot pixels\n"
    "  --object                   lay the stars over a faint nebula and galaxy drawn from noise, with a town's\n"
    "                             glow rising from a corner (no outside data needed)\n"
    "  --hot-pixels N             hot photosites fixed on the sensor, per megapixel (default 0, 40 with --picture)\n"
    "  --fwhm PX                  width of the stars at half their height, the seeing (default 3)\n"
    "  --seeing-jitter FRACTION   each frame after the first has its stars up to this fraction wider or\n"
    "                             narrower, as seeing and guiding change between exposures (default 0)\n"
    "  --sky-level ELECTRONS      the sky's brightness at the frame centre (default 1000)\n"
    "  --transparency FRACTION    the share of the starlight that haze or thin cloud lets through, as on\n"
    "                             a hazier night or under a passing cloud (default 1)\n"
    "  --noise-free               no shot or read noise: with --format tiff and frame 0, the truth that\n"
    "                             a colour stack of the same seed is measured against\n"
    "  --fov DEG                  with --catalog, the first frame's width on the sky (default 1.5)\n"
    "  --position-angle DEG       with --catalog, where the first frame's up points, east of north\n"
    "                             (default 0: north up, east left)\n"
    "  --dark                     dark frames instead of lights (dark_0001.fits...): a dark current doubling\n"
    "                             every 6 degrees and growing with the exposure, amp glow in the top right\n"
    "                             corner and hot pixels (FITS formats only)\n"
    "  --flat                     flat frames: an even light through optics with vignetting and dust shadows\n"
    "  --bias                     bias frames: the offset and the read noise alone\n"
    "  --sensor                   lights seen through the same sensor and optics, so that darks and flats\n"
    "                             of the same --sensor-seed calibrate them\n"
    "  --temperature C            the sensor's temperature, written as CCD-TEMP (default -10)\n"
    "  --exposure SECONDS         the calibration frames' exposure (default 10, that of the lights)\n"
    "  --gain G                   the gain written as GAIN (default 100)\n"
    "  --sensor-seed N            seed of the sensor's flaws (default 1)\n"
    "  --filter NAME              mono FITS lights taken through a filter wheel's filter (L, R, G, B, Ha, OIII,\n"
    "                             SII or any other name), written as FILTER: the stars and the nebula as bright\n"
    "                             as the filter lets their colours through (implies --format fits)\n"
    "  --first-number N           number in the first frame's name (default 1), so that a second run\n"
    "                             adds frames to a folder instead of writing over them\n"
    "  --object-name NAME         the target's name, written as OBJECT (FITS formats only)\n"
    "  --pixel-size UM            the pixel size written as XPIXSZ (micrometres)\n"
    "  --focal-length MM          the focal length written as FOCALLEN (millimetres)\n"
    "\n"
    "With --catalog RA DEC the frames point at the real sky: the first frame is centred on RA, DEC\n"
    "(J2000 degrees) and shows the stars of the installed astrometric index files at their places\n"
    "and brightness, the seeded stars fainter among them, so that a plate solve can be checked.\n"
    "\n"
    "With --pointing RA DEC the FITS frames tell where the mount points (J2000 degrees) in their RA and DEC\n"
    "cards; with --object-name, --pixel-size and --focal-length they name their target and optics, so\n"
    "that a sequence of runs into one folder (--first-number) shows a session moving between targets.\n"
    "\n"
    "Each frame is written under a temporary name and renamed into place, as capture software\n"
    "does; its path is printed once it is in place.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli simulate /tmp/frames --count 20 --size 1920x1080\n"
    "  nightloom-cli simulate ~/astro/incoming --interval 5 --format png --seed 7\n"
    "  nightloom-cli simulate /tmp/m42 --format fits --size 1600x1100 --catalog 83.82 -5.39 --fov 0.8\n"
    "  nightloom-cli simulate /tmp/night --format fits --object-name 'M 42' --pointing 83.82 -5.39 --count 5\n"
    "  nightloom-cli simulate /tmp/night --format fits --object-name 'M 31' --pointing 10.68 41.27 --seed 2 "
    "--first-number 6";

// Also bounds --first-number and --wander, so that the highest frame number, 1000000 + 1000000 - 1
// = 1999999, fits an int with ease. The limits of this group are repeated as text in the messages
// of parse, which must change along with them.
constexpr long long MOST_FRAMES = 1'000'000;
constexpr int SMALLEST_SIDE = 16;
// A side may be this long only if the other is short enough: beside 30000 the other can be at most
// 3333, as 30000 x 3333 is 99990000 pixels and one more row passes MOST_PIXELS.
constexpr int LARGEST_SIDE = 30'000;
constexpr long long MOST_PIXELS = 100'000'000;  // keeps a colour frame's working buffers near 2 GB
// Bounds the value of --stars alone; the stars found by a catalog lookup are not counted against
// it.
constexpr long long MOST_STARS = 100'000;
// Counted per megapixel, so the upper end makes 1 photosite in 100 hot.
constexpr double MOST_HOT_PIXELS = 10'000;

// What parse hands to run_simulate. A default holds when its option is absent, so count and
// interval must agree with the defaults that USAGE tells the user.
struct Settings {
    QString folder;
    // Empty without --catalog. It stays apart from the session settings until run_simulate turns
    // it into field.fixed_stars, which needs the final frame size.
    std::optional<simulator::CatalogPointing> catalog;
    int count = 10;
    double interval = 0.0;
    simulator::SessionSettings session;
    // Tells a given seed from an absent one. No seed value could serve as the mark, since 0 and
    // the largest 64-bit number are both seeds a user may ask for.
    bool seed_given = false;
};

// Both bounds are included. Text that is no whole number, such as 3.5, or that overflows a long
// long gives nothing, just as a value out of range does, so the caller reports all these cases
// with one message.
std::optional<long long> integer_in(const QString& text, long long low, long long high) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    return ok && value >= low && value <= high ? std::optional(value) : std::nullopt;
}

// The anchored pattern wants digits on both sides of a lower-case x, so 1920X1080 and -5x20 give
// nothing. An area of exactly 100000000 pixels, as in 10000x10000, still passes, while 20000x10000
// is refused although each side is in range.
std::optional<cv::Size> size_from(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const auto width = integer_in(match.captured(1), SMALLEST_SIDE, LARGEST_SIDE);
    const auto height = integer_in(match.captured(2), SMALLEST_SIDE, LARGEST_SIDE);
    // The empty cases must be ruled out first, because reading an empty optional is undefined. The
    // product is taken in long long and, with sides of at most 30000, stays at or below 900000000.
    if (!width || !height || *width * *height > MOST_PIXELS) return std::nullopt;
    return cv::Size(static_cast<int>(*width), static_cast<int>(*height));
}

// --catalog and --pointing take two values, which the option parser cannot: they are taken out
// first. Gives RA and DEC in degrees, nothing when the option is not given, or the problem.
std::variant<std::optional<std::pair<double, double>>, QString> take_sky_position(QStringList& arguments,
                                                                                 const QString& option) {
    // Only the exact word is found. A joined form such as --catalog=83.82 stays in the list and is
    // refused by the option parser, which does not know the option; a second --catalog meets the
    // same end, as one occurrence is taken out.
    const qsizetype at = arguments.indexOf(option);
    // An empty optional is a success, not a problem: callers tell the two apart by which
    // alternative the variant holds.
    if (at < 0) return std::optional<std::pair<double, double>>();
    // With OUTDIR --catalog 83.82 the option is at 1 and the list has 3 entries, so 1 + 2 >= 3
    // reports the missing DEC before anything past the end is read.
    if (at + 2 >= arguments.size()) return QStringLiteral("%1 needs RA and DEC").arg(option);
    const auto ra = number_in(arguments[at + 1], 0.0, 360.0);
    const auto dec = number_in(arguments[at + 2], -90.0, 90.0);
    if (!ra || !dec)
        return QStringLiteral("%1 takes RA from 0 to 360 and DEC from -90 to 90 degrees, not '%2 %3'")
            .arg(option, arguments[at + 1], arguments[at + 2]);
    // The option and its values must leave the list together: an RA left behind would be counted
    // as a second OUTDIR, and a DEC such as -5.39 would be read as options because of its dash.
    arguments.remove(at, 3);
    return std::optional(std::pair(*ra, *dec));
}

// Reads the command line into settings, or gives the problem to report.
std::variant<Settings, QString> parse(QStringList arguments) {
    // The list is a copy of the caller's, so words can be taken out of it freely. Both calls must
    // come before parser.parse, which would refuse these options.
    auto catalog_values = take_sky_position(arguments, QStringLiteral("--catalog"));
    if (const auto* problem = std::get_if<QString>(&catalog_values)) return *problem;
    auto pointing_values = take_sky_position(arguments, QStringLiteral("--pointing"));
    if (const auto* problem = std::get_if<QString>(&pointing_values)) return *problem;
    QCommandLineParser parser;
    // An option made with a value name takes a value; one made from its name alone, such as
    // noise_free, is a switch. A new option must also be listed in addOptions below, or the parser
    // refuses it as unknown.
    const QCommandLineOption count(QStringLiteral("count"), {}, QStringLiteral("N"));
    const QCommandLineOption interval(QStringLiteral("interval"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption format(QStringLiteral("format"), {}, QStringLiteral("FORMAT"));
    const QCommandLineOption size(QStringLiteral("size"), {}, QStringLiteral("WxH"));
    const QCommandLineOption stars(QStringLiteral("stars"), {}, QStringLiteral("N"));
    const QCommandLineOption drift(QStringLiteral("drift"), {}, QStringLiteral("PX"));
    const QCommandLineOption rotation(QStringLiteral("rotation"), {}, QStringLiteral("DEG"));
    const QCommandLineOption wander(QStringLiteral("wander"), {}, QStringLiteral("FRAMES"));
    const QCommandLineOption camera_angle(QStringLiteral("camera-angle"), {}, QStringLiteral("DEG"));
    const QCommandLineOption offset(QStringLiteral("offset"), {}, QStringLiteral("DX,DY"));
    const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("N"));
    const QCommandLineOption picture(QStringLiteral("picture"), {}, QStringLiteral("IMAGE"));
    const QCommandLineOption hot_pixels(QStringLiteral("hot-pixels"), {}, QStringLiteral("N"));
    const QCommandLineOption fwhm(QStringLiteral("fwhm"), {}, QStringLiteral("PX"));
    const QCommandLineOption seeing_jitter(QStringLiteral("seeing-jitter"), {}, QStringLiteral("FRACTION"));
    const QCommandLineOption sky_level(QStringLiteral("sky-level"), {}, QStringLiteral("ELECTRONS"));
    const QCommandLineOption transparency(QStringLiteral("transparency"), {}, QStringLiteral("FRACTION"));
    const QCommandLineOption noise_free(QStringLiteral("noise-free"));
    const QCommandLineOption object(QStringLiteral("object"));
    const QCommandLineOption fov(QStringLiteral("fov"), {}, QStringLiteral("DEG"));
    const QCommandLineOption position_angle(QStringLiteral("position-angle"), {}, QStringLiteral("DEG"));
    const QCommandLineOption dark(QStringLiteral("dark"));
    const QCommandLineOption flat(QStringLiteral("flat"));
    const QCommandLineOption bias(QStringLiteral("bias"));
    const QCommandLineOption sensor(QStringLiteral("sensor"));
    const QCommandLineOption temperature(QStringLiteral("temperature"), {}, QStringLiteral("C"));
    const QCommandLineOption exposure(QStringLiteral("exposure"), {}, QStringLiteral("SECONDS"));
    const QCommandLineOption gain(QStringLiteral("gain"), {}, QStringLiteral("G"));
    const QCommandLineOption sensor_seed(QStringLiteral("sensor-seed"), {}, QStringLiteral("N"));
    const QCommandLineOption filter(QStringLiteral("filter"), {}, QStringLiteral("NAME"));
    const QCommandLineOption first_number(QStringLiteral("first-number"), {}, QStringLiteral("N"));
    const QCommandLineOption object_name(QStringLiteral("object-name"), {}, QStringLiteral("NAME"));
    const QCommandLineOption pixel_size(QStringLiteral("pixel-size"), {}, QStringLiteral("UM"));
    const QCommandLineOption focal_length(QStringLiteral("focal-length"), {}, QStringLiteral("MM"));
    parser.addOptions({count, interval, format, size, stars, drift, rotation, wander, camera_angle, offset, seed,
                       picture, object, hot_pixels, fwhm, seeing_jitter, sky_level, transparency, noise_free, fov, position_angle,
                       dark, flat, bias, sensor, temperature, exposure, gain, sensor_seed, filter, first_number,
                       object_name, pixel_size, focal_length});
    // QCommandLineParser takes the first word for the program's name and skips it. Without the
    // word put in front, the user's first argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("simulate")} + arguments)) return parser.errorText();
    if (parser.positionalArguments().size() != 1)
        return QStringLiteral("expected one OUTDIR, got %1 arguments").arg(parser.positionalArguments().size());

    Settings settings;
    settings.folder = parser.positionalArguments().first();
    simulator::StarFieldParameters& field = settings.session.field;
    if (parser.isSet(picture) && parser.isSet(object))
        return QStringLiteral("--picture and --object each draw the whole sky: choose one");
    settings.session.drawn_object = parser.isSet(object);
    // The star and hot pixel counts set here are new defaults, ahead of the blocks for --stars and
    // --hot-pixels, so that a value the user gives replaces them. Moved below those blocks, they
    // would overwrite the user's choice.
    if (parser.isSet(picture)) {
        settings.session.picture = parser.value(picture);
        if (settings.session.picture.isEmpty()) return QStringLiteral("--picture needs the path of an image");
        field.star_count = simulator::PICTURE_SKY_STAR_COUNT;
        field.hot_pixels_per_megapixel = simulator::PICTURE_SKY_HOT_PIXELS_PER_MEGAPIXEL;
    }
    // Builds the message for a refused value, for example: --count must be a whole number from 1
    // to 1000000, not '0'. It refers to the local parser and so must not outlive this call of
    // parse.
    const auto bad = [&parser](const QCommandLineOption& option, const char* expected) {
        return QStringLiteral("--%1 must be %2, not '%3'")
            .arg(option.names().first(), QLatin1String(expected), parser.value(option));
    };
    // The blocks that follow share a pattern: an option left out keeps the default already in the
    // settings, and the first bad value ends the parse with its message. The casts to int lose
    // nothing, as the range has been checked before them.
    if (parser.isSet(count)) {
        const auto value = integer_in(parser.value(count), 1, MOST_FRAMES);
        if (!value) return bad(count, "a whole number from 1 to 1000000");
        settings.count = static_cast<int>(*value);
    }
    if (parser.isSet(interval)) {
        const auto value = number_in(parser.value(interval), 0.0, 86'400.0);
        if (!value) return bad(interval, "a number of seconds from 0 to 86400");
        settings.interval = *value;
    }
    if (parser.isSet(format)) {
        const auto value = simulator::frame_format_named(parser.value(format));
        if (!value) return bad(format, "one of fits, fits-rggb, png, tiff, jpg");
        settings.session.format = *value;
    }
    if (parser.isSet(size)) {
        const auto value = size_from(parser.value(size));
        if (!value) return bad(size, "WIDTHxHEIGHT with sides from 16 to 30000 and at most 100 megapixels");
        field.frame_size = *value;
    }
    if (parser.isSet(stars)) {
        const auto value = integer_in(parser.value(stars), 0, MOST_STARS);
        if (!value) return bad(stars, "a whole number from 0 to 100000");
        field.star_count = static_cast<int>(*value);
    }
    if (parser.isSet(drift)) {
        const auto value = number_in(parser.value(drift), -1000.0, 1000.0);
        if (!value) return bad(drift, "a number of pixels from -1000 to 1000");
        field.drift_per_frame = *value;
    }
    if (parser.isSet(rotation)) {
        const auto value = number_in(parser.value(rotation), -180.0, 180.0);
        if (!value) return bad(rotation, "a number of degrees from -180 to 180");
        field.rotation_per_frame = *value;
    }
    if (parser.isSet(camera_angle)) {
        const auto value = number_in(parser.value(camera_angle), -180.0, 180.0);
        if (!value) return bad(camera_angle, "a number of degrees from -180 to 180");
        field.camera_angle = *value;
    }
    if (parser.isSet(offset)) {
        // The text 10,-5 gives two parts, while 10 alone gives one and 1,2,3 gives three. Any
        // count but two leaves both numbers empty, so parts[1] is not read when it does not exist,
        // and one test below covers every failure.
        const QStringList parts = parser.value(offset).split(QLatin1Char(','));
        const auto dx = parts.size() == 2 ? number_in(parts[0], -100000.0, 100000.0) : std::nullopt;
        const auto dy = parts.size() == 2 ? number_in(parts[1], -100000.0, 100000.0) : std::nullopt;
        if (!dx || !dy) return bad(offset, "two numbers of pixels, DX,DY");
        field.pointing_offset = {*dx, *dy};
    }
    if (parser.isSet(wander)) {
        const auto value = integer_in(parser.value(wander), 0, MOST_FRAMES);
        if (!value) return bad(wander, "a whole number of frames from 0 to 1000000");
        field.wander_period = static_cast<int>(*value);
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // integer_in will not do here: its long long ends at 9223372036854775807, which leaves out
        // the upper half of the seeds. A failed conversion stores 0 in the field, but the settings
        // are then dropped with the return.
        field.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) return bad(seed, "a whole number from 0 to 18446744073709551615");
        settings.seed_given = true;
    }
    if (parser.isSet(hot_pixels)) {
        // Replaces the count that --picture may have set above, also when the value is 0, so a
        // picture without hot pixels can be had.
        const auto value = number_in(parser.value(hot_pixels), 0.0, MOST_HOT_PIXELS);
        if (!value) return bad(hot_pixels, "a number per megapixel from 0 to 10000");
        field.hot_pixels_per_megapixel = *value;
    }
    if (parser.isSet(fwhm)) {
        const auto value = number_in(parser.value(fwhm), 0.5, 50.0);
        if (!value) return bad(fwhm, "a number of pixels from 0.5 to 50");
        field.star_fwhm = *value;
    }
    if (parser.isSet(seeing_jitter)) {
        const auto value = number_in(parser.value(seeing_jitter), 0.0, 0.5);
        if (!value) return bad(seeing_jitter, "a fraction from 0 to 0.5");
        field.seeing_jitter = *value;
    }
    if (parser.isSet(sky_level)) {
        const auto value = number_in(parser.value(sky_level), 0.0, 30000.0);
        if (!value) return bad(sky_level, "a number of electrons from 0 to 30000");
        field.sky_level = *value;
    }
    if (parser.isSet(transparency)) {
        const auto value = number_in(parser.value(transparency), 0.0, 1.0);
        if (!value) return bad(transparency, "a fraction from 0 to 1");
        field.transparency = *value;
    }
    // Assigned whether or not the switch is given, so a default for noise in the field's own type
    // has no effect here.
    field.noise = !parser.isSet(noise_free);
    if (parser.isSet(first_number)) {
        const auto value = integer_in(parser.value(first_number), 0, MOST_FRAMES);
        if (!value) return bad(first_number, "a whole number from 0 to 1000000");
        settings.session.first_number = static_cast<int>(*value);
    }
    simulator::TargetCards& target = settings.session.target;
    if (parser.isSet(object_name)) {
        // Trimmed before the check, so a name made of blanks alone becomes empty and fails the
        // pattern's minimum of one character.
        target.object = parser.value(object_name).trimmed();
        // FITS cards hold printable ASCII, a value at most 68 characters.
        static const QRegularExpression printable(QStringLiteral("^[ -~]{1,68}$"));
        if (!printable.match(target.object).hasMatch())
            return bad(object_name, "a name of 1 to 68 printable ASCII characters");
    }
    // This std::get cannot throw: the other alternative, a problem text, has already made parse
    // return near the top. Without --pointing the optional is simply empty.
    target.pointing = std::get<std::optional<std::pair<double, double>>>(pointing_values);
    if (parser.isSet(pixel_size)) {
        const auto value = number_in(parser.value(pixel_size), 0.1, 100.0);
        if (!value) return bad(pixel_size, "a number of micrometres from 0.1 to 100");
        target.pixel_size_um = *value;
    }
    if (parser.isSet(focal_length)) {
        const auto value = number_in(parser.value(focal_length), 1.0, 100000.0);
        if (!value) return bad(focal_length, "a number of millimetres from 1 to 100000");
        target.focal_length_mm = *value;
    }
    // A pixel size or focal length counts as given when it is above 0. That works because the
    // accepted ranges begin at 0.1 and 1, so no accepted value can look like an absent one.
    const bool target_cards = !target.object.isEmpty() || target.pointing || target.pixel_size_um > 0 ||
                              target.focal_length_mm > 0;
    if (target_cards && layout_of(settings.session.format) == simulator::FrameLayout::Rgb)
        return QStringLiteral("--object-name, --pointing, --pixel-size and --focal-length are FITS cards: "
                              "--format fits or fits-rggb");
    const auto& catalog = std::get<std::optional<std::pair<double, double>>>(catalog_values);
    // Both options are read only inside the catalog block below. Without this test they would be
    // ignored with no word to the user.
    if (!catalog && (parser.isSet(fov) || parser.isSet(position_angle)))
        return QStringLiteral("--fov and --position-angle go with --catalog");
    if (catalog) {
        // Only the centre is filled in. The field width and position angle keep the defaults of
        // the type unless the two options below replace them.
        simulator::CatalogPointing pointing{{catalog->first, catalog->second}};
        if (parser.isSet(fov)) {
            const auto value = number_in(parser.value(fov), 0.05, 60.0);
            if (!value) return bad(fov, "a width in degrees from 0.05 to 60");
            pointing.field_width_deg = *value;
        }
        if (parser.isSet(position_angle)) {
            const auto value = number_in(parser.value(position_angle), -360.0, 360.0);
            if (!value) return bad(position_angle, "a number of degrees from -360 to 360");
            pointing.position_angle_deg = *value;
        }
        settings.catalog = pointing;
    }
    // Each isSet adds 0 or 1, so the sum is the number of switches given: --dark --flat makes 2
    // and is refused, while none at all makes 0 and leaves ordinary lights.
    if (parser.isSet(dark) + parser.isSet(flat) + parser.isSet(bias) + parser.isSet(sensor) > 1)
        return QStringLiteral("--dark, --flat, --bias and --sensor each choose what is written: choose one");
    if (parser.isSet(dark)) settings.session.calibration = simulator::CalibrationFrameKind::dark;
    if (parser.isSet(flat)) settings.session.calibration = simulator::CalibrationFrameKind::flat;
    if (parser.isSet(bias)) settings.session.calibration = simulator::CalibrationFrameKind::bias;
    settings.session.through_sensor = parser.isSet(sensor);
    if (parser.isSet(filter)) {
        settings.session.filter = parser.value(filter).trimmed();
        if (settings.session.filter.isEmpty()) return QStringLiteral("--filter needs the filter's name");
        // Relies on the calibration kind having been set just above. --sensor passes, because its
        // frames are still lights and a filter may go with them.
        if (settings.session.calibration) return QStringLiteral("--filter is for lights, not calibration frames");
        // Only a format the user asked for can clash: --format png --filter Ha is refused, while
        // --filter Ha alone moves quietly from the default format to Fits on the line below.
        if (parser.isSet(format) && settings.session.format != simulator::FrameFormat::Fits)
            return QStringLiteral("frames taken through a filter are mono FITS: --format fits");
        settings.session.format = simulator::FrameFormat::Fits;
    }
    // Must stay below the filter block, which can still change the format, so that the layout
    // judged here is that of the frames to be written.
    if ((settings.session.calibration || settings.session.through_sensor) &&
        layout_of(settings.session.format) == simulator::FrameLayout::Rgb)
        return QStringLiteral("calibration frames and lights through the sensor are FITS: --format fits or fits-rggb");
    simulator::SensorConditions& conditions = settings.session.sensor;
    // Fixed, where the sky's seed is random by default: darks, flats and lights come from separate
    // runs, and without --sensor-seed they must still share one set of sensor flaws to calibrate
    // each other.
    conditions.seed = 1;
    if (parser.isSet(temperature)) {
        const auto value = number_in(parser.value(temperature), -60.0, 60.0);
        if (!value) return bad(temperature, "a number of degrees from -60 to 60");
        conditions.temperature = *value;
    }
    if (parser.isSet(exposure)) {
        const auto value = number_in(parser.value(exposure), 0.0, 3600.0);
        if (!value) return bad(exposure, "a number of seconds from 0 to 3600");
        conditions.exposure = *value;
    }
    if (parser.isSet(gain)) {
        const auto value = number_in(parser.value(gain), 0.0, 100000.0);
        if (!value) return bad(gain, "a number from 0 to 100000");
        conditions.gain = *value;
    }
    if (parser.isSet(sensor_seed)) {
        bool ok = false;
        conditions.seed = parser.value(sensor_seed).toULongLong(&ok);
        if (!ok) return bad(sensor_seed, "a whole number from 0 to 18446744073709551615");
    }
    return settings;
}

// Creates the folder when missing; gives why frames cannot be written into it, if so.
std::optional<QString> prepare_folder(const QString& folder) {
    // encodeName gives the bytes the file system uses for the name, so that the std::filesystem
    // and POSIX calls below reach the same folder as Qt does, also when its name has accents.
    const std::filesystem::path path = QFile::encodeName(folder).toStdString();
    std::error_code error;
    // Missing parents are created too, and a folder that already exists is no error. The
    // error_code form matters: run_simulate calls this outside its try block, where a thrown
    // filesystem_error would not be caught.
    std::filesystem::create_directories(path, error);
    if (error) return QString::fromStdString(error.message());
    if (!std::filesystem::is_directory(path, error)) return QStringLiteral("not a folder");
    // Adding or renaming an entry in a folder takes both write and search permission, hence the
    // two bits. A read-only folder is thus reported before any frame is computed. errno is read at
    // once, before another call can change it.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

// Gives the result of usage_error for a bad command line, 1 for a folder that cannot be used,
// EXIT_FAILED when the simulation throws and 0 once the last frame is written. Frames written
// before a failure are not removed here.
int run_simulate(const QStringList& arguments) {
    auto parsed = parse(arguments);
    if (const auto* problem = std::get_if<QString>(&parsed)) return usage_error(USAGE, *problem);
    Settings& settings = std::get<Settings>(parsed);
    if (!settings.seed_given) {
        std::random_device entropy;
        // random_device gives 32 bits a call: one call fills the upper half of the seed and the
        // other the lower. The value must be widened before the shift, since shifting a 32-bit
        // number by 32 places is undefined.
        settings.session.field.seed = (std::uint64_t{entropy()} << 32) ^ entropy();
    }
    if (const auto problem = prepare_folder(settings.folder)) {
        std::fprintf(stderr, "nightloom-cli: cannot write frames to %s: %s\n", qPrintable(settings.folder),
                     qPrintable(*problem));
        return 1;
    }
    // The seed goes to the error output so that the standard output stays one path per line.
    std::fprintf(stderr, "nightloom-cli: simulating with seed %llu\n",
                 static_cast<unsigned long long>(settings.session.field.seed));

    const QDir folder(settings.folder);
    // The interval may be a fraction such as 0.5, while the clock counts whole ticks, so an
    // explicit cast is needed. The steady clock is not moved when the system time is set, which
    // would otherwise upset the pace.
    const auto cadence = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(settings.interval));
    auto next_start = std::chrono::steady_clock::now();
    Progress progress("simulate", "frames", settings.count);
    try {
        // The catalog stars must be in the field before the session is built from these settings.
        // Both steps are inside the try block, so an exception from either ends in the message
        // below.
        if (settings.catalog)
            settings.session.field.fixed_stars =
                simulator::catalog_stars_in_view(*settings.catalog, settings.session.field.frame_size);
        const simulator::SimulatedSession session(settings.session);
        for (int index = 0; index < settings.count; ++index) {
            std::this_thread::sleep_until(next_start);
            // Counted from the planned start and not from the present, so drawing time does not
            // add up. With --interval 5 and a first frame that takes 7 seconds, the second starts
            // late at 7, and the third at 10 if the second is done by then. With interval 0 the
            // planned time is already past and nothing waits.
            next_start += cadence;
            // The index starts at 0 in every run, whatever --first-number says; that number
            // reaches the session through its settings.
            const QString path = session.write_frame(folder, index);
            progress.print_line(stdout, QDir::toNativeSeparators(path));
            // Called once the frame is written, so index + 1 is the number done and the last
            // update equals the total given to Progress.
            progress.update(index + 1);
        }
    } catch (const std::exception& error) {
        progress.print_line(
            stderr, QStringLiteral("nightloom-cli: cannot simulate frames: ") + QString::fromUtf8(error.what()));
        return EXIT_FAILED;
    }
    return 0;
}

}  // namespace

NIGHTLOOM_CLI_COMMAND(simulate, USAGE,
                      "Write synthetic star frames, optionally over a photographed nebula, into a folder",
                      run_simulate);

}  // namespace nightloom::cli
