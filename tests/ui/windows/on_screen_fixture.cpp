/*
 * Builds a complete main window for tests and takes it down again. The settings file is written
 * before the configuration is set up, and the window comes last because it is built on the
 * controller. The destructor goes the other way, window first.
 */
#include "on_screen_fixture.h"

#include "window_test_support.h"

#include "app/startup.h"
#include "core/config.h"
#include "ui/looks/night_mode.h"

#include <QDir>
#include <QTest>

#include <stdexcept>

using namespace nightloom;

OnScreenWindow::OnScreenWindow(const QString& lang, const QString& extra_settings, bool first_run) {
    // Set before anything can open a dialog: a modal one left unanswered would block the
    // constructor.
    _answerer.on_dialog = [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); };
    const QDir home(_home.path());
    _scan_folder = home.filePath(QStringLiteral(
        "Observations/2026-12-15 Observatoire de Saint-Véran/M42 Grande nébuleuse d'Orion/ZWO ASI533MC Pro gain 100"));
    for (const QString& folder : {_scan_folder, home.filePath("work"), home.filePath("web")}) home.mkpath(folder);
    write_settings(_home.path(),
                   QStringLiteral("scan_folder_path = %1\nwork_folder_path = %2\nweb_folder_path = %3\n"
                                  "www_dedicated_folder = 1\nlang = %4\n%5")
                       .arg(_scan_folder, home.filePath("work"), home.filePath("web"), lang, extra_settings));
    config::setup();
    _live_data.is_first_run = first_run;
    // Kept in a member, since Qt does not own installed translators and destroying one uninstalls
    // it.
    _translators = startup::install_translators(lang);
    _controller = std::make_unique<Controller>(_live_data);
    // Reachable on loopback only in a test's network namespace, which serves the pictures as well.
    if (_controller->start_www() == Controller::WebServerStart::port_in_use)
        throw std::runtime_error("the web server's port is taken");
    _window = std::make_unique<MainWindow>(*_controller);
    settle();
}

OnScreenWindow::~OnScreenWindow() {
    _window.reset();
    _controller->shutdown();
    _controller.reset();
    // Night mode is global state and would otherwise carry over to the next window.
    night_mode::set_active(false);
    _translators.clear();
}

void OnScreenWindow::settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
