#pragma once
// The main window on a real controller, with private settings, shown and exposed at a desktop
// size: what the window benchmarks paint into.

#include "core/config.h"
#include "logic/controller.h"
#include "model/live_data.h"
#include "ui/windows/main_window.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

namespace nightloom {

struct ShownWindow {
    ShownWindow() {
        qputenv("HOME", home.path().toLocal8Bit());
        config::setup();
        live_data.is_first_run = false;
        controller = std::make_unique<Controller>(live_data);
        window = std::make_unique<MainWindow>(*controller);
        window->resize(1600, 1000);
        // Painting reaches the screen only once the window is exposed.
        while (!window->windowHandle() || !window->windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ~ShownWindow() {
        window.reset();
        controller->shutdown();
    }
    QTemporaryDir home;
    DynamicData live_data;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<MainWindow> window;
};

}  // namespace nightloom
