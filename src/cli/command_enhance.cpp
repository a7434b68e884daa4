// nightloom-cli enhance: one file through the reading and calibration chain and the
// enhancement chain, written out like the saver writes the stack.

#include "cli/command.h"
#include "model/array_utils.h"
#include "model/data.h"
#include "model/profiles.h"
#include "processing/crunching.h"
#include "processing/post_process.h"
#include "processing/pre_process.h"
#include "streams/output/image_writer.h"

#include <QCommandLineParser>
#include <QLocale>

#include <cstdio>
#include <exception>

namespace nightloom::cli {

namespace {
constexpr const char* USAGE =
    "enhance INPUT OUTPUT [--strength S] [--no-stretch] [--black B] [--mids M] [--white W] [--no-levels] "
    "[--red R] [--green G] [--blue B] [--saturation S] [--no-rgb]";

// Where each option lands: the stage (its position in the adjustable chain) and the parameter.
struct OptionTarget {
    const char* option;
    int stage;
    const char* parameter;
};
constexpr OptionTarget VALUE_OPTIONS[] = {
    {"strength", 0, "strength"}, {"black", 1, "black"}, {"mids", 1, "mids"},          {"white", 1, "white"},
    {"red", 2, "red"},           {"green", 2, "green"}, {"blue", 2, "blue"},          {"saturation", 2, "saturation"},
};
constexpr OptionTarget SWITCH_OPTIONS[] = {{"no-stretch", 0, "active"}, {"no-levels", 1, "active"}, {"no-rgb", 2, "active"}};

ParameterPtr parameter_of(const PostProcessStages& stages, const OptionTarget& target) {
    for (const ParameterPtr& parameter : stages.processes[target.stage]->get_parameters())
        if (parameter->name == QLatin1String(target.parameter)) return parameter;
    return nullptr;
}

// Empty when every value is a number within its parameter's range; else what is wrong.
QString apply_options(const QCommandLineParser& parser, const PostProcessStages& stages) {
    for (const OptionTarget& target : VALUE_OPTIONS) {
        const QString name = QLatin1String(target.option);
        if (!parser.isSet(name)) continue;
        bool is_number = false;
        const double value = parser.value(name).toDouble(&is_number);
        const auto range = std::dynamic_pointer_cast<RangeParameter>(parameter_of(stages, target));
        if (!is_number || !(value >= range->minimum && value <= range->maximum))
            return QStringLiteral("--%1 needs a number from %2 to %3, got '%4'")
                .arg(name, QString::number(range->minimum), QString::number(range->maximum), parser.value(name));
        range->set_value(value);
    }
    for (const OptionTarget& target : SWITCH_OPTIONS)
        if (parser.isSet(QLatin1String(target.option))) parameter_of(stages, target)->set_value(false);
    return {};
}

// "[a, b, c]"
QString list_text(const QStringList& items) { return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']'); }

// One median per channel of the output-layout result.
QStringList channel_medians(const cv::Mat& data) {
    const bool colour = data.dims == 3;
    std::vector<cv::Mat> channels;
    cv::split(colour ? arrays::as_interleaved(data) : data, channels);
    QStringList medians;
    for (const cv::Mat& channel : channels) {
        cv::Mat values;
        channel.convertTo(values, CV_32F);
        medians << QString::number(finite_median(values, finite_range(values)), 'g', QLocale::FloatingPointShortest);
    }
    return medians;
}

ImagePtr run_chain(const std::vector<ProcessorPtr>& stages, QueueItem current) {
    for (const ProcessorPtr& stage : stages) current = stage->process_image(current);
    return image_in(current);
}

int enhance(const QStringList& arguments) {
    QCommandLineParser parser;
    for (const OptionTarget& target : VALUE_OPTIONS)
        parser.addOption(QCommandLineOption(QLatin1String(target.option), QString(), QStringLiteral("value")));
    for (const OptionTarget& target : SWITCH_OPTIONS) parser.addOption(QCommandLineOption(QLatin1String(target.option)));
    if (!parser.parse(QStringList{QStringLiteral("enhance")} + arguments)) return usage_error(USAGE, parser.errorText());
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) return usage_error(USAGE, QStringLiteral("INPUT and OUTPUT are needed, and nothing else"));

    if (!load_settings()) return 1;
    I18n::setup();
    PostProcessStages post = make_post_process_stages();
    if (const QString problem = apply_options(parser, post); !problem.isEmpty()) return usage_error(USAGE, problem);

    ImagePtr result;
    try {
        const ImagePtr frame = run_chain(make_pre_process_stages(VisualProfile()), files[0]);
        if (!frame) {
            std::fprintf(stderr, "nightloom-cli: %s could not be read (see the log above)\n", qPrintable(files[0]));
            return 1;
        }
        post.processes.insert(post.processes.end(), post.final_processes.begin(), post.final_processes.end());
        result = run_chain(post.processes, frame);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "nightloom-cli: %s could not be processed: %s\n", qPrintable(files[0]), error.what());
        return 1;
    }

    const WriteOutcome written = write_image_file(result->data, files[1]);
    if (!written.success) {
        std::fprintf(stderr, "nightloom-cli: Failed to save image : %s%s\n", qPrintable(files[1]),
                     written.details.isEmpty() ? "" : qPrintable(QStringLiteral(" : ") + written.details));
        return 1;
    }

    // Keys in a fixed order, for people reading it as much as for programs.
    QStringList shape;
    for (int size : arrays::shape(result->data)) shape << QString::number(size);
    const QString description = QStringLiteral("{\"shape\": %1, \"dtype\": \"%2\", \"median\": %3, \"global_maximum\": %4}")
                                    .arg(list_text(shape), arrays::dtype_name(result->data),
                                         list_text(channel_medians(result->data)),
                                         QString::number(DYNAMIC_DATA.histogram_container()->global_maximum));
    std::printf("%s\n", qPrintable(description));
    return 0;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(enhance, USAGE, "Enhance one image file with the post-process chain and save it", enhance);

}  // namespace nightloom::cli
