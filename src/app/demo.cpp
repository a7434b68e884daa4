#include "demo.h"
#include "demo_frames.h"
#include "demo_sky.h"

#include "app/program_live_data.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/messaging.h"
#include "model/program_names.h"
#include "solving/index_set.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.main";
constexpr const char* SIMULATOR = "nightloom-cli";

// A bayer mosaic with its exposure time every two seconds all night, small enough for a modest
// computer to stack each frame before the next, aimed at a faint nebula and galaxy under a
// town's glow.
const QString SECONDS_BETWEEN_FRAMES = QString::number(demo_sky::SECONDS_BETWEEN_FRAMES);
const QStringList SIMULATION_ARGUMENTS{
    QStringLiteral("--count"),    QString::number(demo_sky::FRAME_COUNT),
    QStringLiteral("--interval"), SECONDS_BETWEEN_FRAMES,
    QStringLiteral("--format"),   QStringLiteral("fits-rggb"),
    QStringLiteral("--size"),     QStringLiteral("%1x%2").arg(demo_sky::WIDTH).arg(demo_sky::HEIGHT),
    QStringLiteral("--drift"),    QString::number(demo_sky::DRIFT_PX),
    QStringLiteral("--rotation"), QString::number(demo_sky::ROTATION_DEG),
    QStringLiteral("--wander"),   QString::number(demo_sky::WANDER_PERIOD_FRAMES),
    QStringLiteral("--object")};

// With index files installed, the frames show the real stars round the Orion Nebula, placed so
// that the drawn nebula lies where the real one is (0.4 of the width, 0.52 of the height, north
// up): the plate solve then names it. Without them, a sky of no place.
QStringList catalogue_arguments() {
    const QDir indexes(QString::fromLatin1(solving::SYSTEM_INDEX_FOLDER));
    if (indexes.entryList({QStringLiteral("index-*.fits")}, QDir::Files).isEmpty()) return {};
    return {QStringLiteral("--catalog"), QString::number(demo_sky::CENTRE_RA_DEG),
            QString::number(demo_sky::CENTRE_DEC_DEG), QStringLiteral("--fov"),
            QString::number(demo_sky::FIELD_WIDTH_DEG)};
}

constexpr const char* OWNER_FILE = "demo.pid";
const QString FOLDER_PATTERN = QStringLiteral("nightloom-demo-*");

// A demo killed outright could not remove its folders: the next one does, once the process
// that made them is gone. A folder whose maker still runs, or that names none, stays.
void remove_abandoned_demos() {
    const QDir temporary = QDir::temp();
    for (const QString& name : temporary.entryList({FOLDER_PATTERN}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir folder(temporary.filePath(name));
        QFile owner(folder.filePath(QLatin1String(OWNER_FILE)));
        if (!owner.open(QIODevice::ReadOnly)) continue;
        bool number = false;
        const auto pid = static_cast<pid_t>(owner.readAll().trimmed().toLongLong(&number));
        owner.close();
        if (!number || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        if (folder.removeRecursively())
            NightloomLogAdapter(LOGGER_NAME).info(QStringLiteral("Removed the folder of a demo that ended: %1").arg(
                folder.path()));
    }
}

// Beside this program once installed; in a build tree, where the build put it.
QString simulator_path() {
    QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(SIMULATOR));
    if (QFileInfo(beside).isExecutable()) return beside;
#ifdef NIGHTLOOM_CLI_BUILD_PATH
    if (QFileInfo(QStringLiteral(NIGHTLOOM_CLI_BUILD_PATH)).isExecutable())
        return QStringLiteral(NIGHTLOOM_CLI_BUILD_PATH);
#endif
    return QStandardPaths::findExecutable(QLatin1String(SIMULATOR));
}
}  // namespace

Demo::Demo() : _root(QDir::temp().filePath(QStringLiteral("nightloom-demo-XXXXXX"))) {
    remove_abandoned_demos();
    const QDir root(_root.path());
    if (!_root.isValid() || !root.mkdir(QStringLiteral("scan")) || !root.mkdir(QStringLiteral("work")) ||
        !root.mkdir(QStringLiteral("web")))
        throw NightloomException(QStringLiteral("The demonstration's folders could not be made"), _root.errorString());
    QFile owner(root.filePath(QLatin1String(OWNER_FILE)));
    if (owner.open(QIODevice::WriteOnly)) owner.write(QByteArray::number(static_cast<qint64>(::getpid())));
    config::redirect_saves_to(root.filePath(QStringLiteral("nightloom.cfg")));
    config::set_scan_folder_path(root.filePath(QStringLiteral("scan")));
    config::set_work_folder_path(root.filePath(QStringLiteral("work")));
    config::set_web_folder_path(root.filePath(QStringLiteral("web")));
    config::set_www_use_dedicated_folder(true);
    // The user's calibration files belong to another camera.
    config::set_use_master_dark(false);
    config::set_use_master_flat(false);
    config::set_hot_pixel_remover(false);
    config::set_bayer_pattern(QStringLiteral("AUTO"));
    config::set_image_save_format(IMAGE_SAVE_TYPE_JPEG);
    // No welcome and no preferences: the demonstration has its folders.
    DYNAMIC_DATA.is_first_run = false;

    _pruning.setInterval(60'000);
    connect(&_pruning, &QTimer::timeout, this, &Demo::_remove_old_frames);

    // A demo that is killed or crashes cannot stop its simulator, which would go on filling the
    // temporary folder's disk all night with nobody pruning: the kernel ends it instead.
    const pid_t demo_process = ::getpid();
    _simulator.setChildProcessModifier([demo_process] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != demo_process) ::_exit(0);  // the demo ended before the line above
    });
    _simulator.setStandardOutputFile(QProcess::nullDevice());
    _simulator.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&_simulator, &QProcess::finished, this, &Demo::_on_simulator_finished);
    connect(&_simulator, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Demo frames could not be simulated: {}"),
                                       {_simulator.errorString()});
    });
}

Demo::~Demo() {
    if (_simulator.state() == QProcess::NotRunning) return;
    // Without the disconnect, the kill would be reported as a failed simulation. The wait, five
    // seconds at most, lets the child end before _root deletes the folder it writes into.
    disconnect(&_simulator, nullptr, this, nullptr);
    _simulator.kill();
    _simulator.waitForFinished(5000);
}

void Demo::start_frames() {
    const QString program = simulator_path();
    if (program.isEmpty()) {
        MESSAGE_HUB.dispatch_error(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Demo frames could not be simulated: {}"),
                                   {QStringLiteral("%1 not found").arg(QLatin1String(SIMULATOR))});
        return;
    }
    MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Demo: simulated frames arrive in {} every {} s"),
                              {config::get_scan_folder_path(), SECONDS_BETWEEN_FRAMES});
    _simulator.start(program,
                     QStringList{QStringLiteral("simulate"), config::get_scan_folder_path()} + SIMULATION_ARGUMENTS +
                         catalogue_arguments());
    _pruning.start();
}

void Demo::_remove_old_frames() { remove_all_but_newest(config::get_scan_folder_path(), KEPT_FRAMES); }

void Demo::_on_simulator_finished(int exit_code, QProcess::ExitStatus status) {
    // An exit code has a meaning only after a normal exit, so both are tested.
    if (status == QProcess::NormalExit && exit_code == 0)
        MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "Demo: the last simulated frame is written"));
    else
        MESSAGE_HUB.dispatch_error(
            LOGGER_NAME, QT_TRANSLATE_NOOP("", "Demo frames could not be simulated: {}"),
            {QStringLiteral("%1 ended with status %2").arg(QLatin1String(SIMULATOR)).arg(exit_code)});
}

}  // namespace nightloom
