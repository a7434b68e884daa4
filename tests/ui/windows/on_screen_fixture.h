#pragma once
// A main window through the real controller, in a chosen language, with the web server
// running (on the loopback address: the tests run in a network namespace of their own) and a
// long scan folder path: the longest texts the window shows.

#include "../dialogs/modal_answerer.h"
#include "temp_home.h"

#include "logic/controller.h"
#include "model/live_data.h"
#include "ui/windows/main_window.h"

#include <QTranslator>

#include <memory>
#include <vector>

class OnScreenWindow {
public:
    // lang: "en", "fr" or "ru"; extra_settings: more "key = value" lines; first_run: as on the
    // program's first start (its welcome and settings dialogs are closed at once).
    explicit OnScreenWindow(const QString& lang, const QString& extra_settings = QString(), bool first_run = false);
    ~OnScreenWindow();

    nightloom::MainWindow& window() const { return *_window; }
    nightloom::Controller& controller() const { return *_controller; }
    nightloom::DynamicData& live_data() { return _live_data; }
    QString scan_folder() const { return _scan_folder; }

    template <typename T>
    T* child(const char* name) const {
        return _window->findChild<T*>(QLatin1String(name));
    }

    // Lets queued events and layouts settle.
    static void settle();

private:
    TempHome _home;
    ModalAnswerer _answerer;
    std::vector<std::unique_ptr<QTranslator>> _translators;
    QString _scan_folder;
    nightloom::DynamicData _live_data;
    std::unique_ptr<nightloom::Controller> _controller;
    std::unique_ptr<nightloom::MainWindow> _window;
};
