/*
 * Writes the viewer's files out of the compiled-in resources into a folder on disk. Each file is
 * read whole, the old one is removed, and a new one is created, filled and given its permissions.
 * The first failure throws and ends the installation, leaving the files copied so far in place.
 */
#include "web_folder.h"

#include "core/trace.h"
#include "core/write_all.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.network";

[[noreturn]] void fail(int error, const QString& what) {
    throw std::system_error(error, std::generic_category(), what.toStdString());
}
}  // namespace

void copy_web_resource(const QString& resource, const QString& target_path) {
    NL_TRACE(resource, target_path);
    QFile source(resource);
    // Every failure to open is reported as ENOENT. It comes before the deletion, so an unreadable
    // resource leaves the old file untouched.
    if (!source.open(QIODevice::ReadOnly)) fail(ENOENT, QStringLiteral("cannot read resource ") + resource);
    const QByteArray content = source.readAll();

    const QByteArray target = QFile::encodeName(QDir(target_path).absolutePath());
    // unlink removes a link itself, not the file it points to, and O_EXCL refuses whatever appears
    // at the path in between, so the content never goes through a link into another file.
    if (::unlink(target.constData()) != 0 && errno != ENOENT)
        fail(errno, QStringLiteral("cannot delete ") + target_path);
    const int file = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) fail(errno, QStringLiteral("cannot create ") + target_path);
    if (const int error = write_all(file, content.constData(), static_cast<std::size_t>(content.size()))) {
        ::close(file);
        fail(error, QStringLiteral("cannot write ") + target_path);
    }
    // The creation mode passes through the umask; the permissions must be exactly these.
    const int mode_status = ::fchmod(file, 0644);
    // Kept now because close may overwrite errno. close is checked too, since a write error can
    // surface only there.
    const int error = errno;
    if (::close(file) != 0) fail(errno, QStringLiteral("cannot write ") + target_path);
    if (mode_status != 0) fail(error, QStringLiteral("cannot set the permissions of ") + target_path);
}

// The web folder must already exist: index.html is copied into it before mkpath creates "icons".
void install_viewer_files(const QString& web_folder) {
    NL_TRACE(web_folder);
    const QDir folder(web_folder);
    copy_web_resource(QStringLiteral(":/web/index.html"), folder.filePath(QStringLiteral("index.html")));
    copy_web_resource(QStringLiteral(":/icons/nightloom_logo.ico"), folder.filePath(QStringLiteral("favicon.ico")));
    copy_web_resource(QStringLiteral(":/web/openseadragon.min.js"),
                      folder.filePath(QStringLiteral("openseadragon.min.js")));
    const QString icons = folder.filePath(QStringLiteral("icons"));
    if (!QDir().mkpath(icons)) fail(EACCES, QStringLiteral("cannot create folder ") + icons);
    for (const QString& name : WEB_ICON_NAMES)
        copy_web_resource(QStringLiteral(":/webicons/") + name, icons + QLatin1Char('/') + name);
}

}  // namespace nightloom
