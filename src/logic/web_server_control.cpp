/*
 * Runs the web server on a thread of its own and keeps the live data's running flag and address in
 * step with it. A start checks the settings, prepares the web folder, launches the thread and
 * waits to hear whether the port could be bound. A stop goes through a second, short-lived thread
 * that waits for the server's end, after which _finish_stop deletes both threads and announces the
 * change. The presence of _server_thread and _stopper tells which of these phases is current.
 */
#include "web_server_control.h"
#include "logic_logger.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "model/live_data.h"
#include "network/server.h"
#include "network/web_folder.h"

#include <QThread>

#include <future>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = LOGIC_LOGGER;
}  // namespace

WebServerControl::WebServerControl(DynamicData& live_data, std::function<void()> write_status_file)
    : _live_data(live_data),
      _write_status_file(std::move(write_status_file)),
      _server(std::make_unique<Server>(config::get_web_folder_path())) {}

WebServerControl::~WebServerControl() {
    if (_live_data.web_server_is_running()) stop();
}

WebServerControl::Start WebServerControl::start() {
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
    // A background stop may still be under way. The blocking stop waits for it and clears both
    // threads, so that the port check below does not meet our own closing server.
    if (_stopper) stop();
    if (is_port_in_use(host, port)) return Start::port_in_use;
    // A server built for another folder (or while the setting was empty) serves the folder now set.
    if (_server->static_path() != web_folder && !_server_thread) {
        // Replaced only while no server thread exists, since that thread uses the object. The new
        // server knows nothing of the command handler, so the one kept here is handed over again.
        _server = std::make_unique<Server>(web_folder);
        if (_command_handler) _server->set_command_handler(_command_handler);
    }
    follow_settings();
    try {
        install_viewer_files(web_folder);
    } catch (const std::system_error& error) {
        throw NightloomException(QStringLiteral("Viewer files could not be copied"), QString::fromUtf8(error.what()));
    }
    // Written before the thread is launched, so that the status file is in place when the first
    // page asks for it. The test is needed because calling an empty std::function throws.
    if (_write_status_file) _write_status_file();
    const QString shown_host = get_host_ip();
    const int shown_port = config::get_www_server_port_number();
    if (!_server_thread) {
        // A port that cannot be bound is reported to the user instead of silently serving nothing.
        auto started = std::make_shared<std::promise<QString>>();
        // The lambda and this method share ownership of the promise, so it lives as long as either
        // needs it. A null text stands for a listening server, any other for the reason it failed.
        _server_thread = QThread::create([this, started] {
            _server->start([started](bool listening, const QString& problem) {
                started->set_value(listening ? QString() : problem);
            });
        });
        _server_thread->setObjectName(QStringLiteral("WebServer"));
        _server_thread->start();
        // Blocks the caller until the server thread has reported its outcome.
        const QString problem = started->get_future().get();
        if (!problem.isNull()) {
            // A QThread must have finished before it is deleted. Resetting the pointer lets a
            // later start try again.
            _server_thread->wait();
            delete _server_thread;
            _server_thread = nullptr;
            throw NightloomException(QStringLiteral("Web server could not start"), problem);
        }
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Web server started. Reachable at {}"),
                              {QStringLiteral("http://%1:%2").arg(shown_host).arg(shown_port)});
    _live_data.set_web_server_ip(shown_host);
    _live_data.set_web_server_running(true);
    emit state_changed_signal();
    // A loopback address is reachable from this computer only, so the caller is told apart from a
    // start that other devices can reach.
    return shown_host == QLatin1String("127.0.0.1") ? Start::loopback_only : Start::reachable;
}

// Blocks until the server has ended. When a background stop is already running, the first call
// returns at once and the second waits for that one.
void WebServerControl::stop() {
    NL_TRACE(this);
    stop_in_background();
    _finish_stop();
}

void WebServerControl::stop_in_background() {
    NL_TRACE(this);
    if (!_server || !_live_data.web_server_is_running() || _stopper) return;
    // The wait for the server thread happens in this helper thread, so the caller is not held up
    // while the server closes.
    _stopper = QThread::create([this] {
        if (!_server_thread) return;
        _server->stop();
        _server_thread->wait();
    });
    _stopper->setObjectName(QStringLiteral("WebServerStop"));
    // The signal is emitted from the helper thread, so Qt queues the call into the thread this
    // object lives in, where the cleanup then runs.
    connect(_stopper, &QThread::finished, this, &WebServerControl::_finish_stop);
    _stopper->start();
}

void WebServerControl::_finish_stop() {
    // Also reached by the stopper's end after a blocking stop has already finished the job.
    if (!_stopper) return;
    // Returns at once when reached through the finished signal, but blocks when called from
    // stop(). Once it returns, the server thread has ended too, so both can be deleted.
    _stopper->wait();
    delete _stopper;
    _stopper = nullptr;
    delete _server_thread;
    _server_thread = nullptr;
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Web server stopped"));
    _live_data.set_web_server_running(false);
    emit state_changed_signal();
}

void WebServerControl::notify_browsers_about_new_image() {
    NL_TRACE(this);
    if (_live_data.web_server_is_running())
        _server->send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
}

void WebServerControl::notify_browsers_about_status() {
    NL_TRACE(this);
    if (_live_data.web_server_is_running()) _server->send_message({{QStringLiteral("type"), QStringLiteral("status")}});
}

void WebServerControl::set_command_handler(Server::CommandHandler handler) {
    _command_handler = std::move(handler);
    // The handler is passed on only while no server thread is running; the copy kept above serves
    // a server built later.
    if (!_server_thread) _server->set_command_handler(_command_handler);
}

void WebServerControl::follow_settings() { _server->set_remote_control(config::get_remote_control()); }

QString WebServerControl::pairing_token() const { return QString::fromStdString(_server->pairing_token()); }

void WebServerControl::renew_pairing_token() {
    _server->renew_pairing_token();
    MESSAGE_HUB.dispatch_info(
        LOGGER_NAME,
        QT_TRANSLATE_NOOP("", "A new pairing code is made: phones paired before must scan the QR code again"));
}

}  // namespace nightloom
