// Result publishing and web control: save requests and their file names, the web status file,
// the web folder's files, the web server's start and stop, and the browser notices.

#include "controller.h"
#include "logic_logger.h"

#include "core/code_utilities.h"
#include "core/config.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "core/json_text.h"
#include "streams/network/server.h"
#include "streams/network/web_folder.h"

#include <QDir>
#include <QSaveFile>
#include <QThread>

#include <future>
#include <memory>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
const auto& logger = logic_logger;

// get_timestamp with blanks, colons and points as dashes: YYYY-MM-DD-HH-MM-SS[-ffffff].
QString file_name_timestamp() {
    QString stamp = get_timestamp();
    for (const QChar c : {QLatin1Char(' '), QLatin1Char(':'), QLatin1Char('.')}) stamp.replace(c, QLatin1Char('-'));
    return stamp;
}

}  // namespace

void Controller::save_image(const ImagePtr& image, const QString& file_extension, const QString& dest_folder_path,
                            QString filename_base, bool add_timestamp) {
    NL_TRACE(this, image, file_extension, dest_folder_path, filename_base, add_timestamp);
    if (add_timestamp) filename_base += QLatin1Char('-') + file_name_timestamp();
    ImagePtr request = image->clone(true);
    request->destination = dest_folder_path + QLatin1Char('/') + filename_base + QLatin1Char('.') + file_extension;
    DYNAMIC_DATA.save_queue.put(request);
}

void Controller::save_post_process_result(bool final) {
    NL_TRACE(this, final);
    const ImagePtr result = DYNAMIC_DATA.post_processor_result;
    if (!result) return;
    const QString format = config::get_image_save_format();
    const QString work_folder = config::get_work_folder_path();
    if (!final) {
        save_image(result, IMAGE_SAVE_TYPE_JPEG, config::get_web_folder_path(), WEB_SERVED_IMAGE_FILE_NAME_BASE);
        if (_save_every_image) save_image(result, format, work_folder, STACKED_IMAGE_FILE_NAME_BASE, true);
    }
    save_image(result, format, work_folder,
               STACKED_IMAGE_FILE_NAME_BASE + (final ? QStringLiteral("_final") : QString()), final);
    if (final) save_linear_stack(true);
}

bool Controller::save_linear_stack(bool final) {
    NL_TRACE(this, final);
    const ImagePtr stack = _last_stacking_result;
    if (!stack || !config::get_save_linear_fits()) return _trace.result(false);
    save_image(stack, QStringLiteral("fits"), config::get_work_folder_path(),
               QStringLiteral("stack_linear") + (final ? QStringLiteral("_final") : QString()), true);
    return _trace.result(true);
}

void Controller::write_stack_info_json() {
    NL_TRACE(this);
    const QString path = QDir(config::get_web_folder_path()).filePath(QStringLiteral("data.json"));
    const QString text = json_object_text({{QStringLiteral("STACK_SIZE"), DYNAMIC_DATA.stack_size},
                                           {QStringLiteral("EXPO"), format_duration(DYNAMIC_DATA.total_exposure_time)}});
    // Written aside and renamed, so that a browser never reads half a file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0 && file.commit()) {
        logger().debug(QStringLiteral("data.json written to ") + path);
        return;
    }
    logger().error(QStringLiteral("Failed to write data.json: ") + file.errorString());
}

void Controller::_setup_web_waiting_image() {
    copy_web_resource(QStringLiteral(":/web/waiting.jpg"),
                      QDir(config::get_web_folder_path())
                          .filePath(WEB_SERVED_IMAGE_FILE_NAME_BASE + QLatin1Char('.') + IMAGE_SAVE_TYPE_JPEG));
}

void Controller::_setup_web_static_content() { install_viewer_files(config::get_web_folder_path()); }

void Controller::start_www() {
    NL_TRACE(this);
    const QString host = get_host_ip();
    const int port = config::get_www_server_port_number();
    if (is_port_in_use(host, port)) throw PortInUseError();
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
        const QString problem = started->get_future().get();
        if (!problem.isNull()) {
            _web_server_thread->wait();
            delete _web_server_thread;
            _web_server_thread = nullptr;
            throw NightloomException(QStringLiteral("Web server could not start"), problem);
        }
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Web server started. Reachable at {}"),
                              {QStringLiteral("http://%1:%2").arg(shown_host).arg(shown_port)});
    DYNAMIC_DATA.web_server_ip = shown_host;
    DYNAMIC_DATA.web_server_is_running = true;
    if (shown_host == QLatin1String("127.0.0.1")) throw WebServerOnLoopback();
    _notify_model_observers();
}

void Controller::stop_www() {
    NL_TRACE(this);
    if (!_web_server || !DYNAMIC_DATA.web_server_is_running) return;
    if (_web_server_thread) {
        _web_server->stop();
        _web_server_thread->wait();
        delete _web_server_thread;
        _web_server_thread = nullptr;
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Web server stopped"));
    DYNAMIC_DATA.web_server_is_running = false;
    _notify_model_observers();
}

void Controller::notify_browsers_about_new_image() {
    NL_TRACE(this);
    _send_message_to_clients({{QStringLiteral("type"), QStringLiteral("new_image")}});
}

void Controller::_send_message_to_clients(const JsonMembers& message) {
    if (DYNAMIC_DATA.web_server_is_running) _web_server->send_message(message);
}

}  // namespace nightloom
