// Result publishing and web control: save requests and their file names, the web status file,
// the web folder's files, the web server's start and stop, and the browser notices.

#include "controller.h"
#include "logic_logger.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/json_text.h"
#include "core/messaging.h"
#include "core/text_forms.h"
#include "core/trace.h"
#include "model/live_data.h"
#include "model/program_names.h"
#include "network/server.h"
#include "network/web_folder.h"
#include "output/image_saver.h"
#include "output/image_writer.h"
#include "output/web_preview.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <cmath>
#include <future>
#include <memory>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
// A reference to the function itself, so each use reads logger() and nothing is called while the
// file's statics are set up.
const auto& logger = logic_logger;

// get_timestamp with blanks, colons and points as dashes: YYYY-MM-DD-HH-MM-SS[-ffffff].
QString file_name_timestamp() {
    // For example, the time part 22:10:05.123456 becomes 22-10-05-123456. A colon would not be
    // allowed in a Windows file name, and a further point would look like the start of the
    // extension.
    QString stamp = get_timestamp();
    for (const QChar c : {QLatin1Char(' '), QLatin1Char(':'), QLatin1Char('.')}) stamp.replace(c, QLatin1Char('-'));
    return stamp;
}

}  // namespace

// Builds the name as base, optional timestamp, then extension, and queues a copy of the image with
// its destination set. The writing happens later, and on_save_done hears how it ended. The image
// must not be null; an unset folder is reported to the user and gives a null text, which
// _expect_final_save relies on.
QString Controller::save_image(const ImagePtr& image, const QString& file_extension, const QString& dest_folder_path,
                               QString filename_base, bool add_timestamp) {
    NL_TRACE(this, image, file_extension, dest_folder_path, filename_base, add_timestamp);
    if (add_timestamp) filename_base += QLatin1Char('-') + file_name_timestamp();
    const QString file_name = filename_base + QLatin1Char('.') + file_extension;
    // An empty folder setting would put the file in the file system's root.
    if (dest_folder_path.trimmed().isEmpty()) {
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Failed to save image : {}"),
                                   {file_name + QStringLiteral(" : no folder is set for it in the settings")});
        return QString();
    }
    // The destination is set on a clone because one result can be queued under several names:
    // save_post_process_result asks for up to three saves of the same image.
    ImagePtr request = image->clone(true);
    request->destination = dest_folder_path + QLatin1Char('/') + file_name;
    // A copy of its own, since the request belongs to the queue's reader as well once it is put;
    // the comparison and the returned text use this one.
    const QString destination = *request->destination;
    ++_saves_requested;
    // A waiting save that is replaced never reaches on_save_done, so it is counted as done here.
    // Two requests for one name, the first still waiting, give 2 requested and 1 done at once,
    // then 2 done when the second is written. Without this, wait_for_pending_saves would never see
    // the counts meet.
    _saves_done += _live_data.save_queue.put_superseding(request, [&destination](const QueueItem& waiting) {
        const ImagePtr queued = image_in(waiting);
        return queued && queued->destination == destination;
    });
    return destination;
}

// Counts failed saves as well as written ones, so that a wait ends either way. Only a destination
// still in the newest final save's set can mark that save as failed; the failure of an ordinary
// save leaves the outcome alone.
void Controller::on_save_done(const QString& destination, bool written) {
    ++_saves_done;
    if (_final_saves_waiting.remove(destination) && !written) _final_save_failed = true;
}

std::optional<bool> Controller::final_save_outcome() const {
    if (!_final_save_asked) return std::nullopt;
    // Checked before the names still waiting: one failed file settles the outcome as false,
    // whatever becomes of the others.
    if (_final_save_failed) return false;
    if (!_final_saves_waiting.isEmpty()) return std::nullopt;
    return true;
}

void Controller::_expect_final_save(const QString& destination) {
    // A refused save has no later on_save_done. Its null name in the waiting set would never be
    // removed, and the outcome would stay open for good.
    if (destination.isNull())
        _final_save_failed = true;  // refused before it was queued
    else
        _final_saves_waiting.insert(destination);
}

void Controller::wait_for_pending_saves() {
    NL_TRACE(this);
    // Each save's end reaches on_save_done first, then ends this loop's round. A save that ended
    // before the loop was connected (a failed one takes a millisecond) has only its on_save_done
    // waiting in the queue: it is counted here, or the loop would wait for an end already gone.
    QEventLoop loop;
    connect(_saver.get(), &ImageSaver::save_done_signal, &loop, &QEventLoop::quit);
    // Delivers only the calls queued for this controller. The loop is connected first, so that a
    // save ending between these two lines still ends its round.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    while (_saves_done < _saves_requested) loop.exec();
}

void Controller::save_post_process_result(bool final) {
    NL_TRACE(this, final);
    const ImagePtr result = _live_data.post_processor_result();
    if (!result) return;
    const QString format = config::get_image_save_format();
    const QString work_folder = config::get_work_folder_path();
    // The picture for the browsers and the timestamped copy of every image belong to running
    // updates only; a final save makes neither.
    if (!final) {
        save_image(result, IMAGE_SAVE_TYPE_JPEG, config::get_web_folder_path(), WEB_SERVED_IMAGE_FILE_NAME_BASE);
        if (_save_every_image) save_image(result, format, work_folder, STACKED_IMAGE_FILE_NAME_BASE, true);
    }
    // An ordinary save reuses one plain name, so each new result takes the place of the last. The
    // final one gets "_final" and a timestamp, so that it replaces no earlier file.
    const QString destination =
        save_image(result, format, work_folder,
                   STACKED_IMAGE_FILE_NAME_BASE + (final ? QStringLiteral("_final") : QString()), final);
    if (!final) return;
    // The record of the previous final save is wiped before the new names go in. If one of its
    // files ends later, its name is no longer in the set and the new outcome is not touched.
    _final_save_asked = true;
    _final_save_failed = false;
    _final_saves_waiting.clear();
    _expect_final_save(destination);
    save_linear_stack(true);
}

// Works on the stacker's last result, not on the enhanced image. Up to two files are queued, each
// under its own setting, and with final each destination joins those that final_save_outcome waits
// for.
void Controller::save_linear_stack(bool final) {
    NL_TRACE(this, final);
    const ImagePtr stack = _last_stacking_result;
    if (!stack) return;
    const QString final_suffix = final ? QStringLiteral("_final") : QString();
    if (config::get_save_linear_fits()) {
        const QString destination = save_image(stack, QStringLiteral("fits"), config::get_work_folder_path(),
                                               LINEAR_STACK_FILE_NAME_BASE + final_suffix, true);
        if (final) _expect_final_save(destination);
    }
    if (!config::get_save_extracted_fits() || !_adjustable.background->parameters().active->flag()) return;
    try {
        // Runs here, on the calling thread, so the caller waits for the extraction; only the
        // writing is left to the queue.
        const ImagePtr extracted = _adjustable.background->process_image(stack);
        // No image, or the very same object back, means that nothing was extracted; a second file
        // would only repeat the linear stack.
        if (!extracted || extracted == stack) return;
        const QString destination =
            save_image(extracted, QStringLiteral("fits"), config::get_work_folder_path(),
                       LINEAR_STACK_FILE_NAME_BASE + QStringLiteral("_extracted") + final_suffix, true);
        if (final) _expect_final_save(destination);
    } catch (const ProcessingError& error) {
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Background extraction failed : {}"),
                                   {QString::fromStdString(error.what())});
    }
}

void Controller::write_stack_info_json() {
    NL_TRACE(this);
    const QString web_folder = config::get_web_folder_path();
    // With an empty folder, QDir would stand for the program's current directory and data.json
    // would land there.
    if (web_folder.trimmed().isEmpty()) {
        logger().error(QStringLiteral("Failed to write data.json: the web_folder_path setting is empty"));
        return;
    }
    const QString path = QDir(web_folder).filePath(QStringLiteral("data.json"));
    const FrameLog& frames = _live_data.frame_log();
    // Nothing is known before a frame has been measured; the page then gets a JSON null instead of
    // a made-up number. A known value is rounded to two decimals: 3.14159 becomes 314.159, then
    // 314, then 3.14.
    const std::optional<double> fwhm = frames.last_fwhm();
    const QString text =
        json_object_text({{QStringLiteral("STACK_SIZE"), _live_data.stack_size()},
                          {QStringLiteral("EXPO"), format_duration(_live_data.total_exposure_time())},
                          {QStringLiteral("FRAMES_ACCEPTED"), frames.accepted_count()},
                          {QStringLiteral("FRAMES_REJECTED"), frames.rejected_count()},
                          {QStringLiteral("LAST_FWHM"),
                           fwhm ? QJsonValue(std::round(*fwhm * 100) / 100) : QJsonValue(QJsonValue::Null)}});
    // Written aside and renamed, so that a browser never reads half a file.
    QSaveFile file(path);
    // The steps run in this order and stop at the first failure. Only commit() puts the new file
    // in place, so after a failed open or write the previous data.json stays as it was.
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
        logger().debug(QStringLiteral("data.json written to ") + path);
        return;
    }
    logger().error(QStringLiteral("Failed to write data.json: ") + file.errorString());
}

// Leaves the setting holding a code the saver knows. Another accepted spelling is replaced without
// a message; an unknown one is reported and becomes jpg, and since that is stored, the next check
// finds a known format.
void Controller::_check_image_save_format() {
    const QString stored = config::get_image_save_format();
    const std::optional<QString> format = config::normalized_image_save_format(stored);
    if (!format) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME, QT_TRANSLATE_NOOP("", "Unknown image save format '{}': images are saved as jpg"), {stored});
    }
    // Stored as the code the saver knows, so that every later save of the run uses it.
    const QString code = format.value_or(IMAGE_SAVE_TYPE_JPEG);
    if (code != stored) config::set_image_save_format(code);
}

void Controller::_remove_leftover_temporary_files() {
    // A save still waiting or in progress owns its temporary file: those are left for later.
    if (_saves_done < _saves_requested) return;
    // Only temporary files belonging to these base names are removed, as the folders are the
    // user's own and may hold other files.
    const QStringList bases{STACKED_IMAGE_FILE_NAME_BASE, WEB_SERVED_IMAGE_FILE_NAME_BASE, LINEAR_STACK_FILE_NAME_BASE};
    for (const QString& folder : {config::get_work_folder_path(), config::get_web_folder_path()}) {
        const int removed = remove_temporary_files(folder, bases);
        if (removed > 0)
            logger().info(
                QStringLiteral("Removed %1 unfinished temporary image file(s) from %2").arg(removed).arg(folder));
    }
}

// Puts the standby picture under the name that save_post_process_result later writes to, so the
// first result simply replaces it.
void Controller::_setup_web_waiting_image() {
    const QString web_image = QDir(config::get_web_folder_path())
                                  .filePath(WEB_SERVED_IMAGE_FILE_NAME_BASE + QLatin1Char('.') + IMAGE_SAVE_TYPE_JPEG);
    // The last session's small picture would stand for the standby picture: browsers then
    // take the standby picture itself until the first result.
    QFile::remove(web_preview_path_for(web_image));
    copy_web_resource(QStringLiteral(":/web/waiting.jpg"), web_image);
}

void Controller::_setup_web_static_content() { install_viewer_files(config::get_web_folder_path()); }

// Checks the settings first, then ends a stop under way, tests the port, prepares the folder and
// starts the server's thread. The live data and the observers learn of the server only after it
// has confirmed that it listens.
Controller::WebServerStart Controller::start_www() {
    NL_TRACE(this);
    const QString host = get_host_ip();
    const int port = config::get_www_server_port_number();
    const QString web_folder = config::get_web_folder_path();
    if (web_folder.trimmed().isEmpty())
        throw NightloomException(
            QStringLiteral("Web server could not start"),
            QStringLiteral("The web folder setting (web_folder_path) is empty: choose a web folder"));
    if (const QString problem = port_problem(port); !problem.isNull())
        throw NightloomException(QStringLiteral("Web server could not start"), problem);
    // Must come before the port test: a server of our own that is still closing could hold the
    // port and be taken for another program. Finishing the stop also clears the thread pointer
    // tested below.
    if (_web_server_stopper) stop_www();
    if (is_port_in_use(host, port)) return WebServerStart::port_in_use;
    // A server built for another folder (or while the setting was empty) serves the folder now set.
    if (_web_server->static_path() != web_folder && !_web_server_thread)
        _web_server = std::make_unique<Server>(web_folder);
    // The viewer files and data.json are in place before the server listens, so that the first
    // browser finds a complete page.
    try {
        _setup_web_static_content();
    } catch (const std::system_error& error) {
        throw NightloomException(QStringLiteral("Viewer files could not be copied"), QString::fromUtf8(error.what()));
    }
    write_stack_info_json();
    const QString shown_host = get_host_ip();
    const int shown_port = config::get_www_server_port_number();
    if (!_web_server_thread) {
        // A port that cannot be bound is reported to the user instead of silently serving nothing.
        auto started = std::make_shared<std::promise<QString>>();
        _web_server_thread = QThread::create([this, started] {
            _web_server->start([started](bool listening, const QString& problem) {
                started->set_value(listening ? QString() : problem);
            });
        });
        _web_server_thread->setObjectName(QStringLiteral("WebServer"));
        _web_server_thread->start();
        // Blocks the caller until the server has reported that it listens or why it cannot. The
        // callback must therefore come exactly once on every path of the server's start.
        const QString problem = started->get_future().get();
        if (!problem.isNull()) {
            // The thread must have ended before its object is deleted. The pointer goes back to
            // null so that another start, perhaps with a different port, creates a new thread.
            _web_server_thread->wait();
            delete _web_server_thread;
            _web_server_thread = nullptr;
            throw NightloomException(QStringLiteral("Web server could not start"), problem);
        }
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Web server started. Reachable at {}"),
                              {QStringLiteral("http://%1:%2").arg(shown_host).arg(shown_port)});
    _live_data.set_web_server_ip(shown_host);
    _live_data.set_web_server_running(true);
    _notify_model_observers();
    return shown_host == QLatin1String("127.0.0.1") ? WebServerStart::loopback_only : WebServerStart::reachable;
}

// Starts a stop if none is under way, then waits for it. With one already running the first call
// returns at once and the second waits for that one; with no server running both do nothing.
void Controller::stop_www() {
    NL_TRACE(this);
    stop_www_in_background();
    _finish_www_stop();
}

void Controller::stop_www_in_background() {
    NL_TRACE(this);
    // The running flag stays true until _finish_www_stop, so it cannot show that a stop has begun;
    // the stopper pointer does, and keeps a second one from being started.
    if (!_web_server || !_live_data.web_server_is_running() || _web_server_stopper) return;
    // Both slow steps, closing the server and waiting for its thread, happen on this helper
    // thread. It deletes nothing and changes no pointer: that is left to _finish_www_stop.
    _web_server_stopper = QThread::create([this] {
        if (!_web_server_thread) return;
        _web_server->stop();
        _web_server_thread->wait();
    });
    _web_server_stopper->setObjectName(QStringLiteral("WebServerStop"));
    // Connected before the start, so that even a very quick end is noticed. The controller is the
    // receiver, so the slot runs on the controller's thread, where the observers are told.
    connect(_web_server_stopper, &QThread::finished, this, &Controller::_finish_www_stop);
    _web_server_stopper->start();
}

void Controller::_finish_www_stop() {
    // Also reached by the stopper's end after a blocking stop has already finished the job.
    if (!_web_server_stopper) return;
    // The stopper is waited for first because it still uses the server's thread object, which is
    // deleted just below. The Server itself is kept for the next start.
    _web_server_stopper->wait();
    delete _web_server_stopper;
    _web_server_stopper = nullptr;
    delete _web_server_thread;
    _web_server_thread = nullptr;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Web server stopped"));
    _live_data.set_web_server_running(false);
    _notify_model_observers();
}

void Controller::notify_browsers_about_new_image() {
    NL_TRACE(this);
    _send_message_to_clients({{QStringLiteral("type"), QStringLiteral("new_image")}});
}

void Controller::_send_message_to_clients(const JsonMembers& message) {
    // A message sent while no server runs is dropped, not kept for later. The flag turns true only
    // once the server listens, so nothing is sent during the start.
    if (_live_data.web_server_is_running()) _web_server->send_message(message);
}

}  // namespace nightloom
