/*
 * Runs one file through the pre-process stages, or through the reader alone, and turns a failure
 * into a null image with a reason. A stage may throw, or the chain may end without an image after
 * a message to the user; a ProblemRecorder that lives as long as the call catches the message.
 */
#include "cli/common/pre_processing.h"

#include "core/config.h"
#include "core/messaging.h"
#include "model/profiles.h"
#include "processing/intake/pre_process.h"
#include "readers/disk_image_reader.h"

#include <QRegularExpression>

namespace nightloom::cli {

namespace {

// Built at the first call and kept, so settings changed later do not reach these stages. The
// profiles are declared first and so outlive them.
const std::vector<ProcessorPtr>& stages_of_settings() {
    static const VisualProfile visual;
    static const PhotoProfile photo;
    static const std::vector<ProcessorPtr> stages = make_pre_process_stages(
        config::get_profile() == 1 ? static_cast<const RunningProfile&>(photo) : visual, IntakeSettings::current());
    return stages;
}

}  // namespace

ProblemRecorder::ProblemRecorder() {
    _connection =
        QObject::connect(&MESSAGE_HUB, &MessageHub::message_signal, &MESSAGE_HUB, [this](const QString& line) {
            // From "a b WARNING : no file" this captures "no file". The dot matches line ends too,
            // so a message of several lines is kept whole.
            static const QRegularExpression problem(QStringLiteral("^\\S+ \\S+ (?:WARNING|ERROR)\\s*: (.*)$"),
                                                    QRegularExpression::DotMatchesEverythingOption);
            const auto match = problem.match(line);
            if (match.hasMatch()) last = match.captured(1);
        });
}

// The lambda holds this, and the hub outlasts the recorder, so the connection has to be cut here.
ProblemRecorder::~ProblemRecorder() { QObject::disconnect(_connection); }

ImagePtr pre_process_file(const QString& path, QString& error) {
    return pre_process_file(path, stages_of_settings(), error);
}

ImagePtr pre_process_file(const QString& path, const std::vector<ProcessorPtr>& stages, QString& error) {
    ProblemRecorder problems;
    QueueItem current = path;
    for (const ProcessorPtr& stage : stages) {
        try {
            current = stage->process_image(current);
        } catch (const std::exception& failure) {
            error = stage->class_name() + QStringLiteral(" : ") + QString::fromUtf8(failure.what());
            return nullptr;
        }
    }
    ImagePtr image = image_in(current);
    if (!image) error = problems.last.isEmpty() ? QStringLiteral("no image") : problems.last;
    return image;
}

ImagePtr read_file(const QString& path, QString& error) {
    ProblemRecorder problems;
    ImagePtr image = read_disk_image(path);
    if (!image) error = problems.last.isEmpty() ? QStringLiteral("no image") : problems.last;
    return image;
}

}  // namespace nightloom::cli
