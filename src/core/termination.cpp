/*
 * Carries a signal into the event loop through an atomic flag that a repeating timer polls; the
 * application object must exist first, as it owns the timer.
 */
#include "termination.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace nightloom {

namespace {
std::atomic<bool> termination_requested{false};

extern "C" void request_termination(int) { termination_requested = true; }
}  // namespace

void on_termination_signal(std::function<void()> action) {
    std::signal(SIGINT, request_termination);
    std::signal(SIGTERM, request_termination);
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        if (!termination_requested) return;
        // Stopped first, so an action that runs its own event loop is not started again.
        timer->stop();
        action();
    });
    timer->start(50);
}

}  // namespace nightloom
