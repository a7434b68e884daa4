#pragma once
// Frames found still being written: empty, cut short, or changing while they were read. They
// are watched on a thread of their own instead of holding up the frames behind them, and handed
// back for reading once they have changed and then kept still. One that has not changed for a
// long while is reported with the reason it could not be read, and still watched: a writer that
// stalled may finish it later, and then it is handed back as a late arrival.

#include "model/profiles.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace nightloom {

// What a look at a path tells about the file there, links followed.
struct FileState {
    bool exists = false;
    bool is_directory = false;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0;
    ino_t inode = 0;

    static FileState of(const QString& path);
    // True when the file has not been modified for at least that long.
    bool untouched_for(double seconds) const;
    bool operator==(const FileState&) const = default;
};

// Which end of a file still holds nothing but zero bytes. A writer that sets a file's size
// before it fills it (a copy onto a network share, a preallocating program) leaves the rest
// zeros, and no image format begins with a block of zeros; a frame may end in one (black
// borders), so a zero end alone proves nothing once the file has kept still for long.
enum class ZeroFilled { nowhere, head, tail };
ZeroFilled zero_filled_end(const QString& path);

class UnfinishedFrames {
public:
    using Requeue = std::function<void(const QString& path)>;

    // Looks at the files every period_s; requeue receives a path that is worth reading again
    // (on the watching thread, never while clear() or forget() runs); a file that has not
    // changed for give_up_after_s is reported with its last error, once, and kept watched.
    UnfinishedFrames(double period_s, double give_up_after_s, Requeue requeue);
    // One look every polling period of the profile (0.1 s at least); reported after ten
    // seconds without change, or twenty polling periods when that is longer.
    static std::shared_ptr<UnfinishedFrames> for_profile(const RunningProfile& profile, Requeue requeue);
    static double give_up_delay(const RunningProfile& profile);
    ~UnfinishedFrames();
    UnfinishedFrames(const UnfinishedFrames&) = delete;
    UnfinishedFrames& operator=(const UnfinishedFrames&) = delete;

    // seen: the file as it was when the read failed; error: why it failed. Unless
    // read_when_still, a file that does not change is reported once it has been given up on;
    // with it, the file is handed back then instead, as one that is whole as it is.
    void add(const QString& path, const FileState& seen, const QString& error, bool read_when_still = false);
    // Stops watching the file, which is about to be read again; one given up on already is then
    // a late arrival.
    void forget(const QString& path);
    // Drops every file: nothing is handed back after this returns. Gives the files dropped.
    QStringList clear();
    bool contains(const QString& path) const;
    // True, once, for a file handed back after it had been reported.
    bool take_late_arrival(const QString& path);
    // True, once, for a file handed back because it kept still for as long as a file is waited for.
    bool take_kept_still(const QString& path);

private:
    struct Entry {
        FileState failed_on;  // the file as the failed read saw it
        FileState last_seen;
        double last_change_s;  // when the file last looked different
        QString error;
        bool reported = false;  // given up on and reported: a hand-back is a late arrival
        bool read_when_still = false;
    };

    void _watch();
    void _look(const QString& path, Entry& entry, double now_s, bool& done);

    const double _period_s;
    const double _give_up_after_s;
    const Requeue _requeue;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _stopping = false;
    std::map<QString, Entry> _entries;
    std::set<QString> _late_arrivals;  // handed back after being reported, not read yet
    std::set<QString> _kept_still;     // handed back for having kept still, not read yet
    std::thread _watcher;
};

}  // namespace nightloom
