// nightloom-cli inspect: one JSON line per file describing the Image as read, or, with
// --pipeline, as the whole pre-process chain leaves it under the settings in force.

#include "cli/command.h"
#include "cli/common/pre_processing.h"
#include "core/json_text.h"
#include "model/array_utils.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace nightloom::cli {

namespace {
// Describes images one after another and goes on past those that fail. A file is read either
// plainly or through the pre-process chain, and both ways return an image or an error text, so the
// code after that point is the same. A failure becomes a JSON line of its own and is remembered
// for the exit status.
constexpr const char* USAGE =
    "inspect [--pipeline] FILE...\n"
    "  FILE        image file: FITS, camera RAW, JPEG, PNG or TIFF\n"
    "  --pipeline  describe the frame as the pre-process chain leaves it under the settings in force\n"
    "\n"
    "Prints one JSON line per file: shape, element type, bayer pattern, exposure time, origin,\n"
    "minimum, maximum and mean, or \"ok\": false and the error. Fails when any file cannot be read.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli inspect light_001.fits\n"
    "  nightloom-cli inspect --pipeline ~/captures/*.cr2";

using Fields = JsonMembers;

// JSON has no way to write NaN or infinity, so such figures become null and the line stays valid.
QJsonValue number(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null); }

Fields description_of(const QString& path, const Image& image) {
    QJsonArray shape;
    for (int size : arrays::shape(image.data)) shape.append(size);
    // Flattening needs the pixels in one unbroken block. A matrix that is a view with gaps between
    // its rows is cloned first, since a clone is continuous. Minimum, maximum and mean then cover
    // the whole image, with no separate figures per channel.
    const cv::Mat values = arrays::flat_view(image.data.isContinuous() ? image.data : image.data.clone());
    double minimum = 0, maximum = 0;
    cv::minMaxIdx(values, &minimum, &maximum);
    return {{QStringLiteral("path"), path},
            {QStringLiteral("ok"), true},
            {QStringLiteral("shape"), shape},
            {QStringLiteral("dtype"), arrays::dtype_name(image.data)},
            {QStringLiteral("bayer_pattern"), image.bayer_pattern},
            {QStringLiteral("exposure_time"), number(image.exposure_time)},
            {QStringLiteral("origin"), image.origin_text()},
            {QStringLiteral("min"), number(minimum)},
            {QStringLiteral("max"), number(maximum)},
            {QStringLiteral("mean"), number(cv::mean(values)[0])}};
}

int run_inspect(const QStringList& arguments) {
    QStringList files = arguments;
    // The flag is taken out wherever it stands, even if repeated, and what remains is the list of
    // files.
    const bool pipeline = files.removeAll(QStringLiteral("--pipeline")) > 0;
    if (files.isEmpty()) return usage_error(USAGE, QStringLiteral("no FILE given"));
    // All names are checked before any work starts, so a mistyped option gives no partial output.
    // Only a double dash counts: "-x" is treated as a file name.
    for (const QString& file : files)
        if (file.startsWith(QStringLiteral("--")))
            return usage_error(USAGE, QStringLiteral("unknown option %1").arg(file));
    if (!load_settings()) return 1;

    bool all_read = true;
    for (const QString& file : files) {
        QString error;
        const ImagePtr image = pipeline ? pre_process_file(file, error) : read_file(file, error);
        QString line;
        if (image) {
            line = json_object_text(description_of(file, *image));
        } else {
            all_read = false;
            // The failed file still gets its line, so a reader can match lines to arguments. With
            // three files and the second unreadable, three lines are printed and the status is 1.
            line = json_object_text(
                {{QStringLiteral("path"), file}, {QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
            std::fprintf(stderr, "nightloom-cli: %s: %s\n", qPrintable(file), qPrintable(error));
        }
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        // Output to a pipe is buffered, so the flush lets a reader see each result as soon as its
        // file is done.
        std::fflush(stdout);
    }
    return all_read ? 0 : 1;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(inspect, USAGE, "Describe image files as read, or as pre-processed with --pipeline", run_inspect);

}  // namespace nightloom::cli
