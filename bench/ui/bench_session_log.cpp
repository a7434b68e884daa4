// The session log over a long night: what one new line costs the GUI thread (added, laid out,
// followed and painted), and what a key press costs to repaint the window, with 10, 10,000 and
// 100,000 lines dispatched into the log since the session started.
//
//   xvfb-run -a build/bench/ui/bench_session_log
// (or with QT_QPA_PLATFORM=offscreen, the default when no display is named)

#include "shown_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace nightloom;

namespace {

// A line as the message hub forms it, about as long as a stage's end message.
QString log_line(long long number) {
    return QStringLiteral(
               "2026-12-15 23:14:05.123456 INFO    : End stack on FILE : /data/night/Light_%1.fits in 812.345 ms")
        .arg(number, 6, 10, QLatin1Char('0'));
}

struct Fixture : ShownWindow {
    Fixture() { log = window->findChild<QListView*>(QStringLiteral("log")); }
    // Lines arrive a few at a time, as they do from the workers, until count have come.
    void fill_to(long long count) {
        while (lines < count) {
            for (int i = 0; i < 10 && lines < count; ++i)
                window->on_message(log_line(lines++), MessageHub::Level::info);
            QCoreApplication::processEvents();
        }
    }
    QListView* log = nullptr;
    long long lines = 0;
};

std::unique_ptr<Fixture> shared_fixture;

Fixture& fixture() {
    if (!shared_fixture) shared_fixture = std::make_unique<Fixture>();
    return *shared_fixture;
}

// One line in, the list followed to it and painted.
void BM_AppendLineAndRepaint(benchmark::State& state) {
    Fixture& f = fixture();
    f.fill_to(state.range(0));
    for (auto _ : state) {
        f.window->on_message(log_line(f.lines++), MessageHub::Level::info);
        QCoreApplication::processEvents();
        f.log->viewport()->repaint();
    }
    state.counters["lines_held"] = f.log->model()->rowCount();
}

// A key press on the log (page up, then back down to the newest line) and the whole window repainted.
void BM_KeyPressRepaintsTheWindow(benchmark::State& state) {
    Fixture& f = fixture();
    f.fill_to(state.range(0));
    bool up = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, up ? Qt::Key_PageUp : Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(f.log, &press);
        up = !up;
        QCoreApplication::processEvents();
        f.window->repaint();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The log only grows: each size is measured for both before the next is reached.
    for (const long long lines : {10LL, 10'000LL, 100'000LL}) {
        benchmark::RegisterBenchmark("BM_AppendLineAndRepaint", BM_AppendLineAndRepaint)
            ->Arg(lines)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_KeyPressRepaintsTheWindow", BM_KeyPressRepaintsTheWindow)
            ->Arg(lines)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared_fixture.reset();
    return 0;
}
