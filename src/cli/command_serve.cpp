// nightloom-cli serve: the web server on a folder of one's choice, to try the viewer page
// without a session. The viewer files are copied in as at a web server start, and every time
// web_image.jpg is replaced (written under another name and renamed into place, as the saver
// does) the browsers are told {"type": "new_image"}. Runs until SIGINT or SIGTERM.

#include "cli/command.h"
#include "core/config.h"
#include "network/server.h"
#include "network/web_folder.h"
#include "scanner/tree_watcher.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <future>
#include <memory>
#include <system_error>

namespace nightloom::cli {

namespace {
// Serves one folder over HTTP on a thread of its own while the main thread waits for a signal to
// stop. The arguments are checked and the settings loaded first, then the viewer files are put in
// place, the stop signals blocked, and the server thread and folder watcher set up. A file event
// passes from the watcher through the notifier to the server, which messages the browsers. The
// order matters: the signal mask must be set before the threads start, and the watcher is made
// once the server reports that it listens.
constexpr const char* USAGE =
    "serve FOLDER [--port P]\n"
    "  FOLDER    folder served; the viewer files are copied into it\n"
    "  --port P  port from 1 to 65535 (default: www_server_port of the settings)\n"
    "\n"
    "Browsers are told to reload whenever web_image.jpg in FOLDER is replaced.\n"
    "\n"
    "Examples:\n"
    "  nightloom-cli serve ~/astro/web\n"
    "  nightloom-cli serve /tmp/view --port 8080";

// Both handlers are needed: a file renamed into place arrives as a move whose destination is the
// image, a file written directly as a creation. The server is held by reference and must outlive
// the notifier.
class NewImageNotifier : public FileSystemEventHandler {
public:
    NewImageNotifier(Server& server, const QString& folder)
        : _server(server), _web_image(QDir(folder).filePath(QStringLiteral("web_image.jpg"))) {}
    void on_created(const FileSystemEvent& event) override { _notify_if_web_image(event.src_path); }
    void on_moved(const FileSystemEvent& event) override { _notify_if_web_image(event.dest_path); }

private:
    // The paths are compared as plain strings, so the folder must be spelled as the watcher spells
    // it; run_serve gives both the same absolute path.
    void _notify_if_web_image(const QString& path) {
        if (path == _web_image) _server.send_message({{QStringLiteral("type"), QStringLiteral("new_image")}});
    }
    Server& _server;
    QString _web_image;
};

int run_serve(const QStringList& arguments) {
    QString folder;
    int port = 0;
    for (int i = 0; i < arguments.size(); ++i) {
        QString port_text;
        if (arguments[i] == QStringLiteral("--port") && i + 1 < arguments.size())
            port_text = arguments[++i];
        else if (arguments[i].startsWith(QStringLiteral("--port=")))
            port_text = arguments[i].mid(7);
        else if (folder.isEmpty() && !arguments[i].startsWith(QStringLiteral("-")))
            folder = arguments[i];
        else
            return usage_error(USAGE, QStringLiteral("unexpected argument '%1'").arg(arguments[i]));
        if (!port_text.isNull()) {
            bool ok = false;
            port = port_text.toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                return usage_error(USAGE, QStringLiteral("the port must be a number from 1 to 65535"));
        }
    }
    if (folder.isEmpty()) return usage_error(USAGE, QStringLiteral("a folder is needed"));
    folder = QDir(folder).absolutePath();
    if (!QFileInfo(folder).isDir()) return usage_error(USAGE, QStringLiteral("'%1' is not a folder").arg(folder));
    if (!load_settings()) return 1;
    if (port != 0) config::set_www_server_port_number(port);

    try {
        install_viewer_files(folder);
        // Something to look at before the first image arrives.
        const QString web_image = QDir(folder).filePath(QStringLiteral("web_image.jpg"));
        if (!QFileInfo::exists(web_image)) copy_web_resource(QStringLiteral(":/web/waiting.jpg"), web_image);
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "nightloom-cli: the viewer files could not be copied: %s\n", error.what());
        return 1;
    }

    // The signals are taken by sigwait below: no thread started from here on may get them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // A new thread inherits the mask of the thread that creates it, and sigwait needs its signals
    // blocked. A Ctrl+C during start-up stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    Server server(folder);
    // Carries the outcome from the server thread to this one, an empty text meaning that it
    // listens. It can be set once only: a second set_value would throw.
    std::promise<QString> start_report;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        server.start(
            [&](bool listening, const QString& problem) { start_report.set_value(listening ? QString() : problem); });
    }));
    thread->setObjectName(QStringLiteral("WebServer"));
    thread->start();
    const QString problem = start_report.get_future().get();
    if (!problem.isEmpty()) {
        // The thread's function uses locals by reference, and a QThread must not be destroyed
        // while it runs, so both ways out from here wait for it.
        thread->wait();
        std::fprintf(stderr, "nightloom-cli: %s\n", qPrintable(problem));
        return 1;
    }

    NewImageNotifier notifier(server, folder);
    TreeWatcher watcher(folder, &notifier);
    std::printf("Serving %s at http://%s:%d/ until SIGINT or SIGTERM\n", qPrintable(folder), qPrintable(get_host_ip()),
                config::get_www_server_port_number());
    // Standard output to a pipe or file is buffered in blocks, so without the flush the address
    // could stay unseen while sigwait blocks.
    std::fflush(stdout);

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    std::printf("Stopping on signal %d\n", signal_number);
    std::fflush(stdout);
    watcher.request_stop();
    server.stop();
    thread->wait();
    return 0;
}
}  // namespace

NIGHTLOOM_CLI_COMMAND(serve, USAGE, "Serve FOLDER to the web viewer page, as the web server does", run_serve);

}  // namespace nightloom::cli
