/*
 * Turns the tree watcher's events into image path signals after sifting out names that must not be
 * reported. start creates the watcher with this object as its handler, and the watcher's thread
 * then calls the on_ methods, which hand the path to _report_unless_ignored. The same tests decide
 * which files present at the start are counted as skipped. _reported is kept across stop and
 * start, so files told in an earlier run are left out of that count.
 */
#include "folder_scanner.h"

#include "core/config.h"
#include "core/log.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "readers/disk_image_reader.h"

#include <algorithm>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.streams.input";

const NightloomLogAdapter& log_adapter() {
    static const NightloomLogAdapter adapter(LOGGER_NAME);
    return adapter;
}
}  // namespace

FolderScanner::FolderScanner(TreeWatcherOptions watcher_options) : _watcher_options(watcher_options) {}

FolderScanner::~FolderScanner() = default;

void FolderScanner::start() {
    NL_TRACE(this);
    // Watchers stopped earlier are destroyed here once finished, so repeated restarts do not pile
    // them up.
    std::erase_if(_stopping_watchers, [](const auto& watcher) { return watcher->is_finished(); });
    // Set before the new watcher exists, because the events from its thread consult it.
    _own_output = OwnOutputFolders(config::get_scan_folder_path(),
                                   {config::get_work_folder_path(), config::get_web_folder_path()});
    // Taken before the watcher's thread starts adding to it.
    const QSet<QString> reported_before = _reported;
    try {
        _watcher = std::make_unique<TreeWatcher>(config::get_scan_folder_path(), this, _watcher_options);
    } catch (const std::system_error& error) {
        throw ScannerStartError(error);
    }
    _tell_frames_skipped(_watcher->starting_files(), reported_before);
}

void FolderScanner::_tell_frames_skipped(const std::vector<QString>& present, const QSet<QString>& reported) const {
    const auto skipped = std::count_if(present.begin(), present.end(), [&](const QString& path) {
        // Asks _ignore_reason directly, since _must_ignore_file would write a debug line for each
        // ignored file.
        return !reported.contains(path) && !_ignore_reason(path) && !_own_output.contains(path);
    });
    if (skipped > 0)
        MESSAGE_HUB.dispatch_info(LOGGER_NAME,
                                  QT_TRANSLATE_NOOP("", "Skipped {} image files already in the scan folder"),
                                  {QString::number(skipped)});
}

void FolderScanner::stop() {
    NL_TRACE(this);
    if (!_watcher) return;
    _watcher->request_stop();
    // Kept alive because its thread may still be running. The move leaves _watcher null, so a
    // second stop returns at once.
    _stopping_watchers.push_back(std::move(_watcher));
}

void FolderScanner::on_created(const FileSystemEvent& event) {
    NL_TRACE(this, event);
    if (event.kind == FileSystemEventKind::created && !event.is_directory)
        _report_unless_ignored(event.src_path, "File creation detected : ");
}

void FolderScanner::on_moved(const FileSystemEvent& event) {
    NL_TRACE(this, event);
    // The new name is the one tested: a download renamed from a .part name to its final one is no
    // longer held back by that suffix.
    if (event.kind == FileSystemEventKind::moved && !event.is_directory)
        _report_unless_ignored(event.dest_path, "File move detected : ");
}

void FolderScanner::on_modified(const FileSystemEvent& event) {
    NL_TRACE(this, event);
    // New content under a known name is a new frame; the reader tells a true copy by its pixels.
    if (event.kind == FileSystemEventKind::modified && !event.is_directory)
        _report_unless_ignored(event.src_path, "File rewrite detected : ");
}

void FolderScanner::_report_unless_ignored(const QString& path, const char* what_happened) {
    if (_must_ignore_file(path)) return;
    if (_own_output.contains(path)) {
        log_adapter().debug(QStringLiteral("File '%1' ignored : written by this program").arg(path));
        return;
    }
    log_adapter().debug(QString::fromLatin1(what_happened) + path);
    _reported.insert(path);
    broadcast_image_path(path);
}

bool FolderScanner::_must_ignore_file(const QString& image_path) const {
    NL_TRACE(this, image_path);
    const std::optional<QString> reason = _ignore_reason(image_path);
    if (reason) log_adapter().debug(QStringLiteral("File '%1' ignored : %2").arg(image_path, *reason));
    return _trace.result(reason.has_value());
}

std::optional<QString> FolderScanner::_ignore_reason(const QString& image_path) const {
    // Only the part after the last slash is tested, so a folder called tmp does not hide the files
    // in it.
    const QString file_name = image_path.section(QLatin1Char('/'), -1);
    // Prefixes are matched with their case, unlike the suffixes below: "tmp1" matches here, "TMP1"
    // does not.
    for (const QString& prefix : IGNORED_FILENAME_START_PATTERNS)
        if (file_name.startsWith(prefix))
            return QStringLiteral("Matches filename start ignore pattern '%1'").arg(prefix);
    for (const QString& suffix : IGNORED_FILENAME_END_PATTERNS)
        if (file_name.endsWith(suffix, Qt::CaseInsensitive))
            return QStringLiteral("Matches filename end ignore pattern '%1'").arg(suffix);
    if (!is_image_file_name(file_name)) return QStringLiteral("No image file by its extension");
    return std::nullopt;
}

}  // namespace nightloom
