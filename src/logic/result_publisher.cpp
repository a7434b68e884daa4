/*
 * Writes what a session leaves on disk: pictures, linear stacks and the web folder's files. Images
 * go to the saver through the save queue, some by way of the background extractor, while the small
 * JSON texts are written here directly. Each request raises _saves_requested and each end raises
 * _saves_done, whether the file was written, failed or was superseded; waiting for saves means
 * waiting until the two meet. Final files are also tracked by destination, so that a failed one
 * can be tried on another file system and the outcome told.
 */
#include "result_publisher.h"
#include "annotations_json.h"
#include "logic_logger.h"

#include "core/config.h"
#include "core/json_text.h"
#include "core/messaging.h"
#include "core/text_forms.h"
#include "core/trace.h"
#include "model/filter_stacks.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "network/web_folder.h"
#include "output/image_saver.h"
#include "output/image_writer.h"
#include "output/web_preview.h"
#include "processing_chain.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
// A reference to the function, not to its result: the logger is made at the first logger() call.
const auto& logger = logic_logger;

// get_timestamp with blanks, colons and points as dashes: YYYY-MM-DD-HH-MM-SS[-ffffff].
QString file_name_timestamp() {
    QString stamp = get_timestamp();
    for (const QChar c : {QLatin1Char(' '), QLatin1Char(':'), QLatin1Char('.')}) stamp.replace(c, QLatin1Char('-'));
    return stamp;
}

QString final_suffix(bool final) { return final ? QStringLiteral("_final") : QString(); }

// Gives nothing when the path does not exist or is no folder. Two folders with the same number
// share one file system, and so its free space.
std::optional<dev_t> file_system_of(const QString& folder) {
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return status.st_dev;
}
}  // namespace

// Both workers are optional. Their signals come from other threads and are delivered through this
// object's event queue, so the counters and lists here are touched by one thread only and need no
// lock.
ResultPublisher::ResultPublisher(DynamicData& live_data, ProcessingChain& chain)
    : _live_data(live_data), _chain(chain) {
    if (_chain.saver) connect(_chain.saver.get(), &ImageSaver::save_done_signal, this, &ResultPublisher::_on_save_done);
    if (_chain.extractor) {
        connect(_chain.extractor.get(), &Pipeline::new_result_signal, this, &ResultPublisher::_on_extracted);
        connect(_chain.extractor.get(), &Pipeline::waiting_signal, this, &ResultPublisher::_on_extraction_ended);
    }
}

// Queues a copy of the image for writing and gives its full path, or a null text when no folder is
// set. The image must not be null. A timestamp makes a new file each time; without one the name is
// fixed, and a newer save replaces one still waiting for the same file.
QString ResultPublisher::save_image(const ImagePtr& image, const QString& file_extension,
                                    const QString& dest_folder_path, QString filename_base, bool add_timestamp) {
    NL_TRACE(this, image, file_extension, dest_folder_path, filename_base, add_timestamp);
    if (add_timestamp) filename_base += QLatin1Char('-') + file_name_timestamp();
    const QString file_name = filename_base + QLatin1Char('.') + file_extension;
    // An empty folder setting would put the file in the file system's root.
    if (dest_folder_path.trimmed().isEmpty()) {
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Failed to save image : {}"),
                                   {file_name + QStringLiteral(" : no folder is set for it in the settings")});
        return QString();
    }
    // The destination is set on a copy, so that one image can be queued for several files, as
    // save_result() does.
    ImagePtr request = image->clone(true);
    request->destination = dest_folder_path + QLatin1Char('/') + file_name;
    QString destination = *request->destination;
    // A superseded save never reaches the saver, so its end is counted here. With 5 requested and
    // 4 done, replacing the one that waits gives 6 and 5: still one to come.
    ++_saves_requested;
    _count_save_ended(_live_data.save_queue.put_superseding(request, [&destination](const QueueItem& waiting) {
        const ImagePtr queued = image_in(waiting);
        return queued && queued->destination == destination;
    }));
    return destination;
}

// Several ends give one signal. A count of 0, when nothing was superseded, gives none.
void ResultPublisher::_count_save_ended(int count) {
    if (count <= 0) return;
    _saves_done += count;
    emit save_ended_signal();
}

// Saves that are not final are only counted. A final one leaves the waiting set and is then
// written as asked, written elsewhere, queued for another try, or failed for good.
void ResultPublisher::_on_save_done(const QString& destination, bool written) {
    if (_final_saves_waiting.remove(destination)) {
        const std::optional<FinalFile> file =
            _final_files.contains(destination) ? std::optional(_final_files.take(destination)) : std::nullopt;
        if (written && file && file->asked != destination) {
            _final_save_moved = true;
            MESSAGE_HUB.dispatch_warning(
                LOGGER_NAME, QT_TRANSLATE_NOOP("", "Final image {} could not be written: it is saved as {} instead"),
                {file->asked, destination});
        } else if (!written && !(file && _save_elsewhere(*file, destination))) {
            _final_save_failed = true;
        }
    }
    // Must come after _save_elsewhere(), which raises the number requested: with 5 requested and 4
    // done, a retry makes it 6 before this end makes it 5, so a waiting loop goes on until the
    // second try has ended.
    _count_save_ended();
}

// Gives false when no other file system is left. The file carries the list of those tried from one
// attempt to the next, so the retries come to an end: the temporary folder first, then the home
// folder, which is passed over when it lies on the same file system.
bool ResultPublisher::_save_elsewhere(FinalFile file, const QString& failed) {
    // A full disk is full for every folder on it: only another file system may take the file.
    if (const std::optional<dev_t> device = file_system_of(QFileInfo(failed).absolutePath()))
        file.tried.push_back(*device);
    for (const QString& folder : {QDir::tempPath(), QDir::homePath()}) {
        const std::optional<dev_t> device = file_system_of(folder);
        if (!device || std::find(file.tried.begin(), file.tried.end(), *device) != file.tried.end()) continue;
        ImagePtr request = file.image->clone(true);
        const QString destination = QDir(folder).filePath(QFileInfo(failed).fileName());
        request->destination = destination;
        ++_saves_requested;
        // Registered under the new path while the file keeps the path first asked for: from the
        // difference _on_save_done() sees that it was moved.
        _final_saves_waiting.insert(destination);
        _final_files.insert(destination, file);
        _live_data.save_queue.put(request);
        return true;
    }
    return false;
}

// Stands for a final save still to be asked for: it counts as one requested save, so waiting goes
// on and the outcome stays open until release_final_save(). A second call changes nothing, which
// keeps the count even.
void ResultPublisher::hold_final_save() {
    if (_final_save_held) return;
    _final_save_held = true;
    _final_save_asked = true;
    ++_saves_requested;
}

void ResultPublisher::release_final_save() {
    if (!_final_save_held) return;
    // Lowered before the end is counted, because whoever hears the signal may ask for the outcome
    // at once.
    _final_save_held = false;
    _count_save_ended();
}

// Gives nothing while no final save was asked for, one is held, or files are still waiting. One
// file that failed for good makes it false at once, without waiting for the others.
std::optional<bool> ResultPublisher::final_save_outcome() const {
    if (!_final_save_asked || _final_save_held) return std::nullopt;
    if (_final_save_failed) return false;
    if (!_final_saves_waiting.isEmpty()) return std::nullopt;
    // Kept, but not where the settings say: whoever looks for it there must be told.
    return !_final_save_moved;
}

// The image is kept with its path until the save ends, because _save_elsewhere() needs the pixels
// again.
void ResultPublisher::_expect_final_save(const QString& destination, const ImagePtr& image) {
    if (destination.isNull()) {
        _final_save_failed = true;  // refused before it was queued
        return;
    }
    _final_saves_waiting.insert(destination);
    _final_files.insert(destination, FinalFile{image, destination, {}});
}

void ResultPublisher::wait_for_pending_saves() {
    NL_TRACE(this);
    // A save that ended before the loop was connected (a failed one takes a millisecond) has
    // only its news waiting in this thread's queue: it is counted here, or the loop would wait
    // for an end already gone.
    QEventLoop loop;
    // Each end quits the loop, but the counters decide: the loop is entered again as long as fewer
    // saves have ended than were requested. Other events of this thread are handled meanwhile.
    connect(this, &ResultPublisher::save_ended_signal, &loop, &QEventLoop::quit);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    while (_saves_done < _saves_requested) loop.exec();
}

// A folder set for this run goes before the work folder of the settings.
QString ResultPublisher::output_folder() const {
    return _target_folder.isEmpty() ? config::get_work_folder_path() : _target_folder;
}

// A running result goes to the web picture, to a timestamped file if every image is saved, and to
// one file with a fixed name that is overwritten each time. A final result is written only once,
// with the suffix and a timestamp, and leaves the web picture alone.
void ResultPublisher::save_result(const ImagePtr& result, bool final, bool save_every_image) {
    NL_TRACE(this, final);
    if (!result) return;
    const QString format = config::get_image_save_format();
    const QString work_folder = output_folder();
    if (!final) {
        save_image(result, IMAGE_SAVE_TYPE_JPEG, config::get_web_folder_path(), WEB_SERVED_IMAGE_FILE_NAME_BASE);
        if (save_every_image) save_image(result, format, work_folder, STACKED_IMAGE_FILE_NAME_BASE, true);
    }
    const QString destination =
        save_image(result, format, work_folder, STACKED_IMAGE_FILE_NAME_BASE + final_suffix(final), final);
    if (!final) return;
    // Starts the final bookkeeping afresh, so the final linear stack must be saved after this
    // call, or its files would be forgotten here. The saver's news waits in the event queue, so it
    // cannot arrive before the destination is registered below.
    _final_save_asked = true;
    _final_save_failed = false;
    _final_save_moved = false;
    _final_saves_waiting.clear();
    _final_files.clear();
    _expect_final_save(destination, result);
}

void ResultPublisher::save_linear_stack(const ImagePtr& stack, bool final) {
    NL_TRACE(this, final);
    if (!stack) return;
    const LinearFiles files = _save_linear_files(stack, output_folder(), final);
    if (final)
        for (const auto& [destination, image] : files) _expect_final_save(destination, image);
}

// Gives each destination with the image meant for it; a null destination is a save that was
// refused. A stack with separate filter stacks is written as those alone, without an extracted
// version.
ResultPublisher::LinearFiles ResultPublisher::_save_linear_files(const ImagePtr& stack, const QString& folder,
                                                                 bool final) {
    if (stack->filter_stacks && !stack->filter_stacks->empty()) return _save_filter_stacks(*stack, folder, final);
    LinearFiles files;
    if (config::get_save_linear_fits())
        files.emplace_back(
            save_image(stack, QStringLiteral("fits"), folder, LINEAR_STACK_FILE_NAME_BASE + final_suffix(final), true),
            stack);
    // The extracted file needs the setting, the worker and a stage that is switched on; otherwise
    // only the plain linear file, if any, is given back.
    const std::shared_ptr<BackgroundExtraction>& background = _chain.stages.background;
    if (!config::get_save_extracted_fits() || !_chain.extractor || !background ||
        !background->parameters().active->flag())
        return files;
    const QString base = LINEAR_STACK_FILE_NAME_BASE + QStringLiteral("_extracted") + final_suffix(final);
    if (folder.trimmed().isEmpty()) {
        // Refused as any save there is, before any work is spent on the pixels.
        files.emplace_back(save_image(stack, QStringLiteral("fits"), folder, base, true), stack);
        return files;
    }
    ImagePtr request = stack->clone(true);
    const QString destination =
        folder + QLatin1Char('/') + base + QLatin1Char('-') + file_name_timestamp() + QStringLiteral(".fits");
    request->destination = destination;
    // Counted once for the whole way through extractor and saver: _on_extracted() passes the image
    // on without counting it again.
    ++_saves_requested;
    files.emplace_back(destination, request);
    // The extractor's results are matched to requests by order alone, so both lists must be filled
    // together.
    _extractions.push_back(request);
    _chain.extraction_queue.put(request);
    return files;
}

// Uses the final names but drops the list of files: these saves are waited for, yet do not affect
// final_save_outcome().
void ResultPublisher::save_set_aside_stack(const ImagePtr& stack, const QString& folder) {
    NL_TRACE(this, folder);
    _save_linear_files(stack, folder, true);
}

QString ResultPublisher::set_aside_picture_destination(const QString& folder) {
    return folder + QLatin1Char('/') + STACKED_IMAGE_FILE_NAME_BASE + final_suffix(true) + QLatin1Char('-') +
           file_name_timestamp() + QLatin1Char('.') + config::get_image_save_format();
}

// The picture must already carry its destination, such as one from
// set_aside_picture_destination(). It is put on the queue without superseding anything.
void ResultPublisher::save_destined(const ImagePtr& picture) {
    NL_TRACE(this, picture);
    ++_saves_requested;
    _live_data.save_queue.put(picture->clone(true));
}

ResultPublisher::LinearFiles ResultPublisher::_save_filter_stacks(const Image& stack, const QString& folder,
                                                                  bool final) {
    LinearFiles files;
    if (!config::get_save_linear_fits()) return files;
    // One file for each filter, with the filter in its name, so that the files of one stack stay
    // apart.
    for (const FilterStack& filter : *stack.filter_stacks) {
        const ImagePtr linear = filter_stack_image(stack, filter);
        files.emplace_back(
            save_image(linear, QStringLiteral("fits"), folder,
                       filter_stack_file_base(LINEAR_STACK_FILE_NAME_BASE, filter.filter) + final_suffix(final), true),
            linear);
    }
    return files;
}

// A different image than the one requested is the extracted stack and goes on to the saver. The
// same image, or none, means that nothing was extracted: the request is then closed without being
// a failure.
void ResultPublisher::_on_extracted(ImagePtr image) {
    if (_extractions.empty()) return;
    const ImagePtr request = _extractions.front();
    _extractions.pop_front();
    _extraction_result_seen = true;
    if (image && image != request) {
        // Counted when it was asked for; its end comes from the saver.
        if (const auto file = _final_files.find(image->destination.value_or(QString())); file != _final_files.end())
            file->image = image;
        _live_data.save_queue.put(image);
        return;
    }
    // Too little sky to sample: there is no other stack to write than the linear one.
    _final_saves_waiting.remove(request->destination.value_or(QString()));
    _final_files.remove(request->destination.value_or(QString()));
    _count_save_ended();
}

// Runs when the extractor waits again. If a result was seen, _on_extracted() has dealt with the
// request and only the flag is reset; if not, the oldest request has failed and is closed here, or
// wait_for_pending_saves() would never return.
void ResultPublisher::_on_extraction_ended() {
    const bool seen = _extraction_result_seen;
    _extraction_result_seen = false;
    if (seen || _extractions.empty()) return;
    // The stage failed and the worker said why: the linear stack is written all the same.
    const QString destination = _extractions.front()->destination.value_or(QString());
    _final_saves_waiting.remove(destination);
    _final_files.remove(destination);
    _extractions.pop_front();
    _count_save_ended();
}

void ResultPublisher::write_stack_info_json(const JsonMembers& session_state) {
    NL_TRACE(this);
    _write_web_file(QStringLiteral("data.json"), json_object_text(status_members(session_state)));
}

// Values not known yet are JSON nulls, so the keys are there in any case. The star width is
// rounded to two decimals: 2.346 becomes 234.6, then 235, then 2.35. The caller's session members
// follow at the end.
JsonMembers ResultPublisher::status_members(const JsonMembers& session_state) const {
    const FrameLog& frames = _live_data.frame_log();
    const std::optional<double> fwhm = frames.last_fwhm();
    const QJsonValue null(QJsonValue::Null);
    JsonMembers members{
        {QStringLiteral("STACK_SIZE"), _live_data.stack_size()},
        {QStringLiteral("EXPO"), format_duration(_live_data.total_exposure_time())},
        {QStringLiteral("FRAMES_ACCEPTED"), frames.accepted_count()},
        {QStringLiteral("FRAMES_REJECTED"), frames.rejected_count()},
        {QStringLiteral("LAST_FWHM"), fwhm ? QJsonValue(std::round(*fwhm * 100) / 100) : null},
        {QStringLiteral("SOLVED"), _field.has_value()},
        {QStringLiteral("RA_DEG"), _field ? QJsonValue(_field->ra_deg) : null},
        {QStringLiteral("DEC_DEG"), _field ? QJsonValue(_field->dec_deg) : null},
        {QStringLiteral("SCALE_ARCSEC"), _field ? QJsonValue(_field->scale_arcsec) : null},
        {QStringLiteral("ROTATION_DEG"), _field ? QJsonValue(_field->rotation_deg) : null},
        {QStringLiteral("FOV_DEG"), _field ? QJsonValue(_field->width_deg) : null},
        {QStringLiteral("PICTURE_TIME"), _picture_time_ms ? QJsonValue(static_cast<double>(*_picture_time_ms)) : null}};
    members.insert(members.end(), session_state.begin(), session_state.end());
    return members;
}

// Without a field the summary is cleared and the annotations file is written all the same, so that
// it does not keep the last field's contents. data.json shows the change only when it is next
// written.
void ResultPublisher::set_field(const std::optional<SkyWcs>& field) {
    _field = field ? std::optional(summary_of(*field)) : std::nullopt;
    _write_web_file(QStringLiteral("annotations.json"), annotations_json(field));
}

void ResultPublisher::_write_web_file(const QString& name, const QString& text) {
    const QString web_folder = config::get_web_folder_path();
    if (web_folder.trimmed().isEmpty()) {
        logger().error(QStringLiteral("Failed to write %1: the web_folder_path setting is empty").arg(name));
        return;
    }
    const QString path = QDir(web_folder).filePath(name);
    // Written aside and renamed, so that a browser never reads half a file.
    QSaveFile file(path);
    // If a step fails, the later ones are not tried and the file already there stays as it was;
    // the failure is only logged.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
        logger().debug(name + QStringLiteral(" written to ") + path);
        return;
    }
    logger().error(QStringLiteral("Failed to write %1: ").arg(name) + file.errorString());
}

// The time goes out as PICTURE_TIME, which is null from prepare_session() until the next picture.
void ResultPublisher::picture_made() { _picture_time_ms = QDateTime::currentMSecsSinceEpoch(); }

void ResultPublisher::prepare_session() {
    _picture_time_ms.reset();
    _check_image_save_format();
    _remove_leftover_temporary_files();
    _setup_web_waiting_image();
}

void ResultPublisher::_check_image_save_format() {
    const QString stored = config::get_image_save_format();
    // Nothing comes back for a format that is not known; the warning then names the text as it was
    // stored.
    const std::optional<QString> format = config::normalized_image_save_format(stored);
    if (!format) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME, QT_TRANSLATE_NOOP("", "Unknown image save format '{}': images are saved as jpg"), {stored});
    }
    // Stored as the code the saver knows, so that every later save of the run uses it.
    const QString code = format.value_or(IMAGE_SAVE_TYPE_JPEG);
    if (code != stored) config::set_image_save_format(code);
}

void ResultPublisher::_remove_leftover_temporary_files() {
    // A save still waiting or in progress owns its temporary file: those are left for later.
    if (_saves_done < _saves_requested) return;
    const QStringList bases{STACKED_IMAGE_FILE_NAME_BASE, WEB_SERVED_IMAGE_FILE_NAME_BASE, LINEAR_STACK_FILE_NAME_BASE};
    for (const QString& folder : {config::get_work_folder_path(), config::get_web_folder_path()}) {
        const int removed = remove_temporary_files(folder, bases);
        if (removed > 0)
            logger().info(
                QStringLiteral("Removed %1 unfinished temporary image file(s) from %2").arg(removed).arg(folder));
    }
}

// Puts the standby picture under the name of the web result, where the first result of the session
// will replace it.
void ResultPublisher::_setup_web_waiting_image() {
    const QString web_image = QDir(config::get_web_folder_path())
                                  .filePath(WEB_SERVED_IMAGE_FILE_NAME_BASE + QLatin1Char('.') + IMAGE_SAVE_TYPE_JPEG);
    // The last session's small picture would stand for the standby picture: browsers then
    // take the standby picture itself until the first result.
    QFile::remove(web_preview_path_for(web_image));
    copy_web_resource(QStringLiteral(":/web/waiting.jpg"), web_image);
}

}  // namespace nightloom
