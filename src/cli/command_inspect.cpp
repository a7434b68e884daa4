// nightloom-cli inspect: one JSON line per file describing the Image as read, or, with
// --pipeline, as the whole pre-process chain leaves it under the settings in force.

#include "cli/command.h"
#include "core/config.h"
#include "core/messaging.h"
#include "model/array_utils.h"
#include "model/profiles.h"
#include "processing/pre_process.h"
#include "streams/readers/disk_image_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace nightloom::cli {

namespace {
constexpr const char* USAGE = "inspect [--pipeline] FILE...";

using Fields = std::vector<std::pair<QString, QJsonValue>>;

QString json_text(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Keys in the documented order (QJsonObject would sort them), Python's separators.
QString json_line(const Fields& fields) {
    QStringList members;
    for (const auto& [key, value] : fields) members << json_text(key) + QStringLiteral(": ") + json_text(value);
    return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QJsonValue number(double value) { return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null); }

Fields description_of(const QString& path, const Image& image) {
    QJsonArray shape;
    for (int size : arrays::shape(image.data)) shape.append(size);
    const cv::Mat values = arrays::flat_view(image.data.isContinuous() ? image.data : image.data.clone());
    double minimum = 0, maximum = 0;
    cv::minMaxIdx(values, &minimum, &maximum);
    return {{QStringLiteral("path"), path},
            {QStringLiteral("ok"), true},
            {QStringLiteral("shape"), shape},
            {QStringLiteral("dtype"), arrays::dtype_name(image.data)},
            {QStringLiteral("bayer_pattern"), image.bayer_pattern},
            {QStringLiteral("exposure_time"), number(image.exposure_time)},
            {QStringLiteral("origin"), image.origin},
            {QStringLiteral("min"), number(minimum)},
            {QStringLiteral("max"), number(maximum)},
            {QStringLiteral("mean"), number(cv::mean(values)[0])}};
}

// The last warning or error the engine sent to the user: why a file gave no image.
class ProblemRecorder {
public:
    ProblemRecorder() {
        _connection = QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, &MESSAGE_HUB, [this](const QString& line) {
            static const QRegularExpression problem(QStringLiteral("^\\S+ \\S+ (?:WARNING|ERROR)\\s*: (.*)$"),
                                                    QRegularExpression::DotMatchesEverythingOption);
            const auto match = problem.match(line);
            if (match.hasMatch()) last = match.captured(1);
        });
    }
    ~ProblemRecorder() { QObject::disconnect(_connection); }
    QString last;

private:
    QMetaObject::Connection _connection;
};

ImagePtr pre_processed(const std::vector<ProcessorPtr>& stages, const QString& path, QString& error) {
    QueueItem current = path;
    for (const ProcessorPtr& stage : stages) {
        try {
            current = stage->process_image(current);
        } catch (const std::exception& failure) {
            error = stage->class_name() + QStringLiteral(" : ") + QString::fromUtf8(failure.what());
            return nullptr;
        }
    }
    return image_in(current);
}

int run_inspect(const QStringList& arguments) {
    QStringList files = arguments;
    const bool pipeline = files.removeAll(QStringLiteral("--pipeline")) > 0;
    if (files.isEmpty()) return usage_error(USAGE, QStringLiteral("no FILE given"));
    for (const QString& file : files)
        if (file.startsWith(QStringLiteral("--"))) return usage_error(USAGE, QStringLiteral("unknown option %1").arg(file));
    if (!load_settings()) return 1;

    std::vector<ProcessorPtr> stages;
    if (pipeline) {
        const bool photo = config::get_profile() == 1;
        stages = photo ? make_pre_process_stages(PhotoProfile()) : make_pre_process_stages(VisualProfile());
    }
    bool all_read = true;
    for (const QString& file : files) {
        ProblemRecorder problems;
        QString error;
        const ImagePtr image = pipeline ? pre_processed(stages, file, error) : read_disk_image(file);
        QString line;
        if (image) {
            line = json_line(description_of(file, *image));
        } else {
            all_read = false;
            if (error.isEmpty()) error = problems.last.isEmpty() ? QStringLiteral("no image") : problems.last;
            line = json_line({{QStringLiteral("path"), file}, {QStringLiteral("ok"), false}, {QStringLiteral("error"), error}});
        }
        std::fprintf(stdout, "%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }
    return all_read ? 0 : 1;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(inspect, USAGE, "Describe image files as read, or as pre-processed with --pipeline", run_inspect);

}  // namespace nightloom::cli
