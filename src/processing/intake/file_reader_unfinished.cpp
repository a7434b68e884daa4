/*
 * Keeps a table of files whose read came too early and polls them from a thread of its own. add()
 * enters a file with the state the failed read saw; each pass of _watch() has _look() compare a
 * fresh state with that one and with the previous look, then wait on, hand the path back, report
 * it or drop it. A hand-back removes the entry and may leave a mark that the reader takes once
 * when it reads the path again. One mutex guards the table and the marks and is held while the
 * requeue callback runs, so that callback must not call into this object.
 */
#include "file_reader_unfinished.h"

#include "core/log.h"
#include "readers/disk_image_reader.h"
#include "workers/pipeline.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

namespace nightloom {

namespace {
constexpr double MINIMUM_LOOK_PERIOD_S = 0.1;
constexpr double GIVE_UP_AFTER_S = 10.0;
constexpr int GIVE_UP_AFTER_PERIODS = 20;

// Steady, so that setting the system clock neither shortens nor stretches a wait.
double now_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The system clock, because its result is compared with file modification times.
std::int64_t wall_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

FileState FileState::of(const QString& path) {
    struct stat status {};
    // Any failure of stat, not only a missing file, gives the default state, whose exists is
    // false.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return {};
    return {true, S_ISDIR(status.st_mode), static_cast<std::int64_t>(status.st_size),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, status.st_ino};
}

bool FileState::untouched_for(double seconds) const {
    // A modification time ahead of this machine's clock gives a negative age, so such a file does
    // not count as untouched.
    return wall_clock_ns() - modified_ns >= static_cast<std::int64_t>(seconds * 1e9);
}

UnfinishedFrames::UnfinishedFrames(double period_s, double give_up_after_s, Requeue requeue)
    : _period_s(period_s), _give_up_after_s(give_up_after_s), _requeue(std::move(requeue)) {
    // Started once every other member is initialised, since the thread uses the mutex, the flag
    // and the table straight away.
    _watcher = std::thread([this] { _watch(); });
}

std::shared_ptr<UnfinishedFrames> UnfinishedFrames::for_profile(const RunningProfile& profile, Requeue requeue) {
    return std::make_shared<UnfinishedFrames>(
        std::max(MINIMUM_LOOK_PERIOD_S, profile.get_file_read_size_polling_period()), give_up_delay(profile),
        std::move(requeue));
}

double UnfinishedFrames::give_up_delay(const RunningProfile& profile) {
    // With a period of 0.2 s, twenty periods are 4 s and the 10 s floor holds; with 1 s the delay
    // is 20 s.
    return std::max(GIVE_UP_AFTER_S, GIVE_UP_AFTER_PERIODS * profile.get_file_read_size_polling_period());
}

UnfinishedFrames::~UnfinishedFrames() {
    {
        // Set under the lock, so that the watcher cannot miss the wake-up between testing the flag
        // and starting to wait.
        const std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _watcher.join();
}

ZeroFilled zero_filled_end(const QString& path) {
    // Every format tells what it is in its first bytes; a header written last (a FITS block)
    // leaves them zeros.
    constexpr qint64 HEAD = 512;
    // A file system block: wider than a FITS block, so that a FITS file's zero padding alone
    // never fills it.
    constexpr qint64 BLOCK = 4096;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return ZeroFilled::nowhere;
    const auto all_zero = [](const QByteArray& bytes) {
        return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char byte) { return byte == 0; });
    };
    if (all_zero(file.read(HEAD))) return ZeroFilled::head;
    // Starts past the head already read: of 10000 bytes it checks the last 4096, of 2000 bytes the
    // 1488 after the head. With nothing after the head the read is empty, which does not count as
    // zeros.
    if (file.seek(std::max(HEAD, file.size() - BLOCK)) && all_zero(file.read(BLOCK))) return ZeroFilled::tail;
    return ZeroFilled::nowhere;
}

void UnfinishedFrames::add(const QString& path, const FileState& seen, const QString& error, bool read_when_still) {
    const std::lock_guard lock(_mutex);
    // A late arrival that is still not whole was reported already.
    _entries[path] = Entry{seen, seen, now_s(), error, _late_arrivals.contains(path), read_when_still};
}

void UnfinishedFrames::forget(const QString& path) {
    const std::lock_guard lock(_mutex);
    const auto entry = _entries.find(path);
    if (entry == _entries.end()) return;
    // Reported again by the scanner after it was given up on: read now, it is a late arrival.
    if (entry->second.reported) _late_arrivals.insert(path);
    _entries.erase(entry);
}

QStringList UnfinishedFrames::clear() {
    const std::lock_guard lock(_mutex);
    QStringList dropped;
    for (const auto& [path, entry] : _entries) dropped << path;
    _entries.clear();
    _late_arrivals.clear();
    _kept_still.clear();
    return dropped;
}

bool UnfinishedFrames::take_kept_still(const QString& path) {
    const std::lock_guard lock(_mutex);
    return _kept_still.erase(path) > 0;
}

bool UnfinishedFrames::take_late_arrival(const QString& path) {
    const std::lock_guard lock(_mutex);
    return _late_arrivals.erase(path) > 0;
}

bool UnfinishedFrames::contains(const QString& path) const {
    const std::lock_guard lock(_mutex);
    return _entries.contains(path);
}

void UnfinishedFrames::_watch() {
    std::unique_lock lock(_mutex);
    while (!_stopping) {
        // The lock is released during the wait, which is when add(), forget() and clear() get
        // their turn.
        _wake.wait_for(lock, std::chrono::duration<double>(_period_s));
        if (_stopping) break;
        const double now = now_s();
        for (auto entry = _entries.begin(); entry != _entries.end();) {
            // _look() only flags the entry: its path argument is the key inside the map, and
            // erasing here yields the next valid iterator.
            bool done = false;
            _look(entry->first, entry->second, now, done);
            entry = done ? _entries.erase(entry) : std::next(entry);
        }
    }
}

// Runs under the lock, so that clear() and forget() never race a hand-back.
void UnfinishedFrames::_look(const QString& path, Entry& entry, double now, bool& done) {
    const FileState state = FileState::of(path);
    if (!state.exists) {
        // Renamed or deleted: a new name is reported on its own.
        NightloomLogAdapter(PROCESSING_LOGGER)
            .info(QStringLiteral("File '%1' vanished before it was complete").arg(path));
        done = true;
    } else if (state != entry.last_seen) {
        // A change only restarts the clock. A file that failed at 100 bytes and shows 200 is noted
        // at this look, and handed back at the next if it still shows 200.
        entry.last_seen = state;
        entry.last_change_s = now;
    } else if (state != entry.failed_on) {
        // Changed since the failed read, then still for a whole period: worth another read.
        if (entry.reported) _late_arrivals.insert(path);
        _requeue(path);
        done = true;
    } else if (entry.read_when_still && now - entry.last_change_s >= _give_up_after_s) {
        NightloomLogAdapter(PROCESSING_LOGGER)
            .info(QStringLiteral("File '%1' has not changed for %2 s: it is read as it is")
                      .arg(path)
                      .arg(_give_up_after_s));
        // The file is just as the failed read saw it, so without this mark the reader would find
        // the same zero end and set it aside again.
        _kept_still.insert(path);
        _requeue(path);
        done = true;
    } else if (!entry.reported && now - entry.last_change_s >= _give_up_after_s) {
        _report_fs_error(path, entry.error);
        NightloomLogAdapter(PROCESSING_LOGGER)
            .info(QStringLiteral("File '%1' is still watched: it is read if it changes").arg(path));
        // The entry stays in the table, so a later change still leads to a hand-back, while the
        // flag keeps the error from being reported twice.
        entry.reported = true;
    }
}

}  // namespace nightloom
