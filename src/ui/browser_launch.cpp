#include "browser_launch.h"

#include "core/log.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace nightloom {

namespace {
// Past this, an ending xdg-open is a browser closed by the user, whatever its status.
constexpr qint64 LAUNCH_GRACE_MS = 30'000;
}  // namespace

void open_in_browser(const QUrl& url, const std::function<void()>& on_failure) {
#ifdef Q_OS_LINUX
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        NightloomLogAdapter("nightloom.ui").warning(QStringLiteral("No xdg-open to open %1").arg(url.toString()));
        on_failure();
        return;
    }
    // No parent: a window closed meanwhile must not take the browser down with the process
    // object, which would kill it. The object goes once the process has ended.
    auto* process = new QProcess;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    const auto failed = [process, url, on_failure](const QString& why) {
        NightloomLogAdapter("nightloom.ui").warning(QStringLiteral("No browser opened %1: %2").arg(url.toString(), why));
        on_failure();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [process, failed](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) failed(process->errorString());
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, started, failed](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && started->elapsed() < LAUNCH_GRACE_MS)
                             failed(QStringLiteral("xdg-open ended with status %1").arg(code));
                         else
                             process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(opener, {url.toString()});
#else
    if (!QDesktopServices::openUrl(url)) on_failure();
#endif
}

}  // namespace nightloom
