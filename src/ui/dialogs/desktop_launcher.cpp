/*
 * Writes the logo and a desktop entry below the user's home folder, after asking. Every step that
 * fails throws, and create_launcher alone catches, choosing the title of the message box from the
 * kind of exception and the error number. The order matters: folders first, then the icon, then
 * the entry that refers to it, and last the entry's permissions.
 */
#include "desktop_launcher.h"

#include "dialogs_logger.h"

#include "core/trace.h"
#include "core/write_all.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace nightloom::desktop_launcher {

namespace {
constexpr const char* LOGGER_NAME = DIALOGS_LOGGER;
const QString LOGO_RESOURCE = QStringLiteral(":/icons/nightloom_logo.png");

// An operating-system failure on one path, with the step that failed.
class OsError : public std::runtime_error {
public:
    // The number is kept beside the text because create_launcher sorts failures by it.
    OsError(int code, const QString& description) : std::runtime_error(description.toStdString()), code(code) {}
    int code;
};

// The text reads like: cannot open '/some/file' (Permission denied).
[[noreturn]] void throw_os_error(int code, const char* step, const QString& path) {
    throw OsError(
        code,
        QStringLiteral("%1 '%2' (%3)").arg(QLatin1String(step), path, QString::fromLocal8Bit(std::strerror(code))));
}

// Creates missing parents too; a folder that already exists is no error, so the command can be
// repeated.
void make_folder(const QString& path) {
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error) throw_os_error(error.value(), "cannot create folder", path);
}

// Replaces the content of an existing file, which is how a second run updates the launcher. The
// mode 0644, less the umask, applies only to a file created here.
void write_file(const QString& path, const QByteArray& bytes) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) throw_os_error(errno, "cannot open", path);
    // write_all returns 0 or an error number. Holding it in code keeps it from being lost when
    // close() changes errno.
    if (const int code = write_all(descriptor, bytes.constData(), static_cast<std::size_t>(bytes.size()))) {
        ::close(descriptor);
        throw_os_error(code, "cannot write", path);
    }
    // Some file systems report a failed write only on closing, so this result counts as part of
    // the write.
    if (::close(descriptor) != 0) throw_os_error(errno, "cannot write", path);
}

QByteArray logo_bytes() {
    QFile logo(LOGO_RESOURCE);
    // QFile gives no errno for a resource, so ENOENT is supplied to have it reported as a file not
    // found.
    if (!logo.open(QIODevice::ReadOnly)) throw_os_error(ENOENT, "cannot read", LOGO_RESOURCE);
    return logo.readAll();
}

bool needs_quoting(const QString& path) {
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    for (const QChar character : path)
        if (reserved.contains(character)) return true;
    return false;
}

// Escapes in three layers whose order matters: percent signs, then quoting, then backslashes. For
// /opt/my $app the quoting gives "/opt/my \$app" and the last step "/opt/my \\$app". A backslash
// in the path itself ends up as four.
QString exec_value(const QString& executable_path) {
    if (executable_path.isEmpty()) throw std::invalid_argument("the executable path is empty");
    if (executable_path.contains(QLatin1Char('\n')) || executable_path.contains(QLatin1Char('\r')))
        throw std::invalid_argument("the executable path contains a line break");
    QString argument = executable_path;
    // A single percent sign starts a field code in an Exec line; doubled, it stands for itself.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (needs_quoting(argument)) {
        QString quoted = QStringLiteral("\"");
        for (const QChar character : argument) {
            // Inside double quotes these four characters still need a backslash; the other
            // reserved ones are covered by the quotes.
            if (QStringLiteral("\"`$\\").contains(character)) quoted += QLatin1Char('\\');
            quoted += character;
        }
        argument = quoted + QLatin1Char('"');
    }
    // The general string escape applies on top of the quoting: backslashes are doubled.
    return argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

void show_failure(QWidget* parent, const QString& title, const QString& prefix, const char* description) {
    QMessageBox::critical(parent, title, prefix + QString::fromLocal8Bit(description));
}
}  // namespace

LauncherPaths launcher_paths() {
    const QDir data_folder(QStandardPaths::writableLocation(QStandardPaths::HomeLocation) +
                           QStringLiteral("/.local/share"));
    LauncherPaths paths;
    paths.icons_folder = data_folder.filePath(QStringLiteral("icons"));
    paths.applications_folder = data_folder.filePath(QStringLiteral("applications"));
    paths.icon_file = QDir(paths.icons_folder).filePath(QStringLiteral("nightloom.png"));
    paths.launcher_file = QDir(paths.applications_folder).filePath(QStringLiteral("nightloom.desktop"));
    return paths;
}

bool is_supported() { return QSysInfo::kernelType().toLower() == QLatin1String("linux"); }

QString launcher_entry_text(const QString& executable_path, const QString& icon_path) {
    // Both values go in through one arg() call, so a %2 inside the icon path is not taken for a
    // placeholder.
    return QStringLiteral(
               "#!/usr/bin/env xdg-open\n"
               "[Desktop Entry]\n"
               "Name=Nightloom\n"
               "Type=Application\n"
               "Icon=%1\n"
               "Version=1.0\n"
               "Terminal=false\n"
               "Categories=Graphics\n"
               "Comment=Live stacking for astronomy: stacks the frames of your telescope camera as they arrive\n"
               "Exec=%2\n")
        .arg(icon_path, exec_value(executable_path));
}

// Needs the application object to exist. As a default argument of create_launcher it is evaluated
// at each call.
QString running_executable() { return QCoreApplication::applicationFilePath(); }

void create_launcher(QWidget* parent, const QString& executable) {
    NL_TRACE(parent, executable);
    if (!is_supported()) return;
    // Nothing is written before the user agreed: a cancelled command leaves the menu as it was.
    const auto answer = QMessageBox::question(
        parent, QCoreApplication::translate("MainWindow", "Create launcher"),
        QCoreApplication::translate("MainWindow",
                                    "Add Nightloom to your system menu, among the graphics apps?\n"
                                    "The menu entry will start %1")
            .arg(QDir::toNativeSeparators(executable)),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) return;
    try {
        const LauncherPaths paths = launcher_paths();
        // Opening a file does not create its folder, so both folders must exist before the writes.
        make_folder(paths.icons_folder);
        make_folder(paths.applications_folder);
        write_file(paths.icon_file, logo_bytes());
        // The text is built before write_file opens the launcher, so a path that exec_value
        // refuses leaves an existing launcher unchanged. The icon has been written by then.
        write_file(paths.launcher_file, launcher_entry_text(executable, paths.icon_file).toUtf8());
        std::error_code error;
        using std::filesystem::perms;
        // Replaces the whole mode with 0750: all rights for the owner, read and execute for the
        // group, none for others. The execute bit lets the file be run through its first line.
        std::filesystem::permissions(QFile::encodeName(paths.launcher_file).toStdString(),
                                     perms::owner_all | perms::group_read | perms::group_exec,
                                     std::filesystem::perm_options::replace, error);
        if (error) throw_os_error(error.value(), "cannot set the permissions of", paths.launcher_file);

        QMessageBox::information(
            parent, QCoreApplication::translate("MainWindow", "Nightloom launcher created / updated."),
            QCoreApplication::translate("MainWindow", "You'll find Nightloom with the graphics apps"));
    } catch (const OsError& error) {
        // OsError and invalid_argument both derive from std::exception, so their handlers must
        // stay ahead of the general one.
        if (error.code == ENOENT)
            show_failure(parent, QStringLiteral("File Error"), QStringLiteral("File not found: "), error.what());
        else if (error.code == EACCES || error.code == EPERM)
            show_failure(parent, QStringLiteral("Permission Error"), QStringLiteral("Permission denied: "),
                         error.what());
        else
            show_failure(parent, QStringLiteral("OS Error"), QStringLiteral("OS error: "), error.what());
    } catch (const std::invalid_argument& error) {
        // Reached when exec_value meets an empty path or a line break.
        show_failure(parent, QStringLiteral("Value Error"), QStringLiteral("Value error: "), error.what());
    } catch (const std::exception& error) {
        show_failure(parent, QStringLiteral("Error"), QStringLiteral("An unexpected error occurred: "), error.what());
    }
}

}  // namespace nightloom::desktop_launcher
