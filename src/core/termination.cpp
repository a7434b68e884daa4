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
    std::signal(SIGHUP, request_termination);
    // Output piped into a program that the same hang-up ended must not kill us before the
    // final save: a write to it then merely fails.
    std::signal(SIGPIPE, SIG_IGN);
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        if (!termination_requested) return;
        timer->stop();
        action();
    });
    timer->start(50);
}

}  // namespace nightloom
