// The endurance run of `nightloom-cli bench --soak`, with the main window showing the session,
// its session log and its refreshes on the same thread as the controller, as a user has it.
// Prints one JSON line of figures. POOL holds a frame of its own for each arrival:
//
//   build/src/cli/nightloom-cli simulate POOL --count ARRIVALS --size 640x480 --wander 300 --seed 1
//   xvfb-run -a build/bench/ui/bench_soak_window POOL ARRIVALS INTERVAL_S [--no-solve]
//
// The private settings solve the field, as a new user's do; --no-solve leaves the plate solver
// and its index files out of the figures.

#include "cli/common/soak.h"
#include "core/config.h"
#include "core/log.h"
#include "logic/controller.h"
#include "model/live_data.h"
#include "ui/windows/main_window.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdio>

using namespace nightloom;

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    QTemporaryDir folders;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool count_ok = false, interval_ok = false;
    cli::SoakSettings soak;
    const bool solve = !(arguments.size() == 5 && arguments[4] == QLatin1String("--no-solve"));
    if (arguments.size() == 4 || !solve) {
        soak.arrivals = arguments[2].toInt(&count_ok);
        soak.interval_s = arguments[3].toDouble(&interval_ok);
    }
    for (const QFileInfo& file : QDir(arguments.value(1)).entryInfoList(QDir::Files, QDir::Name))
        soak.pool << file.absoluteFilePath();
    if (!count_ok || !interval_ok || soak.arrivals < 1 || soak.pool.isEmpty()) {
        std::fprintf(stderr, "usage: bench_soak_window FRAMES_DIR ARRIVALS INTERVAL_S [--no-solve]\n");
        return 2;
    }
    if (const auto problem = cli::soak_pool_problem(soak.pool, soak.arrivals)) {
        std::fprintf(stderr, "bench_soak_window: %s\n", qPrintable(*problem));
        return 2;
    }
    for (const char* name : {"scan", "work", "web"}) QDir(folders.path()).mkpath(QLatin1String(name));
    config::setup();
    set_log_level(spdlog::level::warn);
    config::set_scan_folder_path(folders.filePath(QStringLiteral("scan")));
    config::set_work_folder_path(folders.filePath(QStringLiteral("work")));
    config::set_web_folder_path(folders.filePath(QStringLiteral("web")));
    config::set_plate_solving(solve);
    DynamicData live_data;
    live_data.is_first_run = false;
    soak.staging_folder = folders.path();
    soak.scan_folder = folders.filePath(QStringLiteral("scan"));

    Controller controller(live_data);
    QJsonObject figures;
    {
        MainWindow window(controller);
        controller.start_session();
        figures = cli::run_soak(controller, soak);
        window.close_without_confirmation();
    }
    controller.shutdown();
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
