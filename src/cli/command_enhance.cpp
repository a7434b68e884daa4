// nightloom-cli enhance: one file through the reading and calibration chain and the
// enhancement chain, written out like the saver writes the stack.

#include "app/program_live_data.h"
#include "cli/command.h"
#include "cli/common/pre_processing.h"
#include "core/json_text.h"
#include "model/array_utils.h"
#include "output/image_writer.h"
#include "model/statistics.h"
#include "processing/enhancement/post_process.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QLocale>

#include <cstdio>
#include <exception>

namespace nightloom::cli {

namespace {
// Turns one image file into one saved result. The option tables drive both the registering of the
// command-line options and their later copying into the parameters of the post-process stages. The
// order is fixed: parse the arguments, load the settings, build the stages, lay the options over
// them, then read the frame, run it through the whole chain and write it. The stages and the final
// histogram figure share one live-data object. The JSON line is printed only after the file has
// been saved, so a failed run leaves standard output empty.
constexpr const char* USAGE =
    "enhance INPUT OUTPUT [--background D] [--no-background] [--strength S] [--no-stretch] [--black B] [--mids M] [--white W] [--no-levels] "
    "[--red R] [--green G] [--blue B] [--saturation S] [--no-rgb]\n"
    "  INPUT            image file, pre-processed under the settings in force\n"
    "  OUTPUT           image file written; .jpg, .png or .tiff\n"
    "  --background D   remove the sky background with a surface of degree D, 1 to 4\n"
    "  --no-background  no background extraction (default: as the settings say)\n"
    "  --strength S     autostretch strength, 0 to 1 (default 0.18)\n"
    "  --no-stretch     no autostretch\n"
    "  --black B        black level, 0 to 65535 (default 0)\n"
    "  --mids M         midtones level, 0 to 2 (default 1)\n"
    "  --white W        white level, 0 to 65535 (default 65535)\n"
    "  --no-levels      no levels\n"
    "  --red R          red, 0 to 2 (default 1); --green G and --blue B likewise\n"
    "  --saturation S   saturation, 0 to 2 (default 1)\n"
    "  --no-rgb         no colour balance\n"
    "\n"
    "Prints one JSON line: shape, element type and median of each channel of the result, and\n"
    "the histograms' global maximum.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli enhance stack.fits stack.png\n"
    "  nightloom-cli enhance stack.fits stack.jpg --strength 0.25 --black 1200 --saturation 1.3";

// Where each option lands. The stages are made once the settings are read, after the options.
template <typename Parameter>
struct OptionTarget {
    // Name without the leading dashes. It goes through QLatin1String, so keep it plain ASCII.
    const char* option;
    // Picks the parameter out of stages that do not exist yet when the table is built. Lambdas
    // without captures convert to this plain function pointer, which lets the tables be constexpr.
    std::shared_ptr<Parameter> (*parameter)(const AdjustableStages& stages);
};
using Stages = const AdjustableStages&;
// A row here is enough for an option to be registered, range-checked and applied, because
// enhance() and apply_options() both loop over the table. The limits are not repeated here; they
// come from the parameter itself.
constexpr OptionTarget<RangeParameter> VALUE_OPTIONS[] = {
    {"strength", [](Stages s) { return s.autostretch->parameters().strength; }},
    {"black", [](Stages s) { return s.levels->parameters().black; }},
    {"mids", [](Stages s) { return s.levels->parameters().midtones; }},
    {"white", [](Stages s) { return s.levels->parameters().white; }},
    {"red", [](Stages s) { return s.color_balance->parameters().red; }},
    {"green", [](Stages s) { return s.color_balance->parameters().green; }},
    {"blue", [](Stages s) { return s.color_balance->parameters().blue; }},
    {"saturation", [](Stages s) { return s.color_balance->parameters().saturation; }},
};
// These options can only switch a stage off. A stage that the settings leave off stays off, except
// the background, which --background turns on.
constexpr OptionTarget<SwitchParameter> SWITCH_OPTIONS[] = {
    {"no-background", [](Stages s) { return s.background->parameters().active; }},
    {"no-stretch", [](Stages s) { return s.autostretch->parameters().active; }},
    {"no-levels", [](Stages s) { return s.levels->parameters().active; }},
    {"no-rgb", [](Stages s) { return s.color_balance->parameters().active; }},
};
// Kept out of the tables because its value is one of a list of choices, not a range, and because
// giving it also switches its stage on.
constexpr const char* BACKGROUND_DEGREE_OPTION = "background";

// Empty when every value is a number within its parameter's range; else what is wrong.
QString apply_options(const QCommandLineParser& parser, const AdjustableStages& stages) {
    // Options that were not given are skipped, so those parameters keep the value the stages were
    // made with. The first bad value ends the function with earlier ones already set, so the
    // caller must give up on these stages.
    for (const OptionTarget<RangeParameter>& target : VALUE_OPTIONS) {
        const QString name = QLatin1String(target.option);
        if (!parser.isSet(name)) continue;
        bool is_number = false;
        const double value = parser.value(name).toDouble(&is_number);
        const std::shared_ptr<RangeParameter> range = target.parameter(stages);
        if (!is_number || !(value >= range->minimum && value <= range->maximum))
            return QStringLiteral("--%1 needs a number from %2 to %3, got '%4'")
                .arg(name, QString::number(range->minimum), QString::number(range->maximum), parser.value(name));
        range->set_value(value);
    }
    if (const QString name = QLatin1String(BACKGROUND_DEGREE_OPTION); parser.isSet(name)) {
        const BackgroundExtraction::Parameters& background = stages.background->parameters();
        const std::shared_ptr<ListParameter>& degree = background.degree;
        // The value is compared as text, so "2.0" does not match a choice spelled "2". The message
        // takes the first and last choice as the limits, which needs a list that is ordered and
        // not empty.
        if (!degree->choices.contains(parser.value(name)))
            return QStringLiteral("--%1 needs a degree from %2 to %3, got '%4'")
                .arg(name, degree->choices.first(), degree->choices.last(), parser.value(name));
        degree->set_value(parser.value(name));
        // Without this, a degree given while the settings have the extraction off would change
        // nothing.
        background.active->set_value(true);
    }
    // Runs after the background degree, so "--background 2 --no-background" ends with the
    // extraction off, whatever the order on the command line.
    for (const OptionTarget<SwitchParameter>& target : SWITCH_OPTIONS)
        if (parser.isSet(QLatin1String(target.option))) target.parameter(stages)->set_value(false);
    return {};
}

// One median per channel of the output-layout result.
QJsonArray channel_medians(const Image& result) {
    // Splitting gives one matrix per channel, so a mono result yields an array with one median and
    // a colour one yields three.
    std::vector<cv::Mat> channels;
    cv::split(result.as_channels(), channels);
    QJsonArray medians;
    for (const cv::Mat& channel : channels) {
        cv::Mat values;
        // The statistics are taken on 32-bit floats, whatever element type the chain left.
        channel.convertTo(values, CV_32F);
        medians.append(finite_median(values, finite_range(values)));
    }
    return medians;
}

// Each stage receives what the one before it returned, so the order of the list is the order of
// processing. With an empty list the input image comes back as it was.
ImagePtr run_chain(const std::vector<ProcessorPtr>& stages, QueueItem current) {
    for (const ProcessorPtr& stage : stages) current = stage->process_image(current);
    return image_in(current);
}

int enhance(const QStringList& arguments) {
    QCommandLineParser parser;
    for (const OptionTarget<RangeParameter>& target : VALUE_OPTIONS)
        parser.addOption(QCommandLineOption(QLatin1String(target.option), QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QLatin1String(BACKGROUND_DEGREE_OPTION), QString(), QStringLiteral("degree")));
    for (const OptionTarget<SwitchParameter>& target : SWITCH_OPTIONS)
        parser.addOption(QCommandLineOption(QLatin1String(target.option)));
    // QCommandLineParser::parse() takes the first entry for the program's name and skips it, hence
    // the command name put in front. Unlike process(), it returns false on an error and does not
    // exit, which leaves the message and the status to usage_error().
    if (!parser.parse(QStringList{QStringLiteral("enhance")} + arguments))
        return usage_error(USAGE, parser.errorText());
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) return usage_error(USAGE, QStringLiteral("INPUT and OUTPUT are needed, and nothing else"));

    // The settings must be in force before the stages are made. Option values are checked only
    // after that, because their limits live in the stages' parameters.
    if (!load_settings()) return 1;
    DynamicData& live_data = DYNAMIC_DATA;
    PostProcessStages post = make_post_process_stages(live_data);
    if (const QString problem = apply_options(parser, post.adjustable); !problem.isEmpty())
        return usage_error(USAGE, problem);

    ImagePtr result;
    try {
        QString problem;
        const ImagePtr frame = pre_process_file(files[0], problem);
        // A file that cannot be read comes back as a null frame with the reason in problem, while
        // failures further on arrive as exceptions. Both end with status 1, under different
        // messages.
        if (!frame) {
            std::fprintf(stderr, "nightloom-cli: %s could not be read: %s\n", qPrintable(files[0]),
                         qPrintable(problem));
            return 1;
        }
        result = run_chain(post.whole_chain(), frame);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nightloom-cli: %s could not be processed: %s\n", qPrintable(files[0]), error.what());
        return 1;
    }

    const WriteOutcome written = write_image_file(*result, files[1]);
    if (!written.success) {
        // qPrintable points into a temporary string that lives until the end of the full
        // expression, so the conversions have to stay inside the call.
        std::fprintf(stderr, "nightloom-cli: Failed to save image : %s%s\n", qPrintable(files[1]),
                     written.details.isEmpty() ? "" : qPrintable(QStringLiteral(" : ") + written.details));
        return 1;
    }

    QJsonArray shape;
    for (int size : arrays::shape(result->data)) shape.append(size);
    // The histogram container belongs to the live data the stages were built with, so its maximum
    // is read only once the chain has run.
    const QString description = json_object_text(
        {{QStringLiteral("shape"), shape},
         {QStringLiteral("dtype"), arrays::dtype_name(result->data)},
         {QStringLiteral("median"), channel_medians(*result)},
         {QStringLiteral("global_maximum"), static_cast<double>(live_data.histogram_container()->global_maximum)}});
    std::printf("%s\n", qPrintable(description));
    return 0;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(enhance, USAGE, "Enhance one image file with the post-process chain and save it", enhance);

}  // namespace nightloom::cli
