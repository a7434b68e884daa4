/*
 * Takes a queued path through two waits and then reads the file: first until enough memory is
 * free, then until the file size has stopped changing. Both waits sleep on the calling thread, so
 * the stage handles nothing else meanwhile. Only the wait for a missing or empty file has a time
 * limit.
 */
#include "file_reader.h"

#include "core/code_utilities.h"
#include "core/config.h"
#include "core/trace.h"
#include "streams/readers/disk_image_reader.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <thread>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr std::chrono::milliseconds MEMORY_POLLING_PERIOD{200};
constexpr double MISSING_FILE_TIMEOUT_S = 10.0;
constexpr int MISSING_FILE_TIMEOUT_PERIODS = 20;

void sleep_seconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }
}  // namespace

// A negative timeout selects the profile's default, and an empty query falls back to the system's
// memory figure.
FileReader::FileReader(const RunningProfile& profile, std::function<std::int64_t()> available_memory_query,
                       double missing_file_timeout_s)
    : _profile(profile),
      _available_memory(available_memory_query ? std::move(available_memory_query) : available_memory),
      _missing_file_timeout_s(missing_file_timeout_s >= 0 ? missing_file_timeout_s
                                                          : default_missing_file_timeout(profile)) {}

double FileReader::default_missing_file_timeout(const RunningProfile& profile) {
    // A polling period of 1.5 s gives 20 * 1.5 = 30 s, while 0.1 s would give 2 s and is raised to
    // 10 s.
    return std::max(MISSING_FILE_TIMEOUT_S, MISSING_FILE_TIMEOUT_PERIODS * profile.get_file_read_size_polling_period());
}

void FileReader::_wait_for_memory() const {
    // A hand-edited code outside the table keeps the nearest amount.
    const int code = std::clamp(config::get_preserved_mem(), 0, static_cast<int>(MEMORY_CODES_MAPPING.size()) - 1);
    // The clamp keeps the index inside the table: a code of 9 reads entry 3, 2147483648 bytes.
    const std::int64_t to_preserve = MEMORY_CODES_MAPPING[code];
    const NightloomLogAdapter logger(LOGGER_NAME);
    // Measured again on each turn and without a time limit, so this lasts until the memory is
    // there.
    for (std::int64_t available = _available_memory(); available < to_preserve; available = _available_memory()) {
        logger.info(QStringLiteral("RAM amount to preserve: %1 / Available: %2. Waiting...")
                        .arg(human_readable_byte_size(static_cast<double>(to_preserve)),
                             human_readable_byte_size(static_cast<double>(available))));
        std::this_thread::sleep_for(MEMORY_POLLING_PERIOD);
    }
}

bool FileReader::_wait_until_complete(const QString& path) const {
    const double period = _profile.get_file_read_size_polling_period();
    auto empty_since = std::chrono::steady_clock::now();
    // No file has this size, so at least two polls are needed before a file counts as complete.
    qint64 last_size = -1;
    while (true) {
        const QFileInfo info(path);
        const qint64 size = info.exists() ? info.size() : 0;
        // Sizes of 0, 4096, 8192 and 8192 end the wait at the fourth poll. A size of 0 doesn't
        // count as settled, however often it repeats.
        if (size > 0 && size == last_size) return true;
        const auto now = std::chrono::steady_clock::now();
        if (size > 0) {
            // Any content restarts the clock, so the timeout measures one unbroken stretch of
            // absence or emptiness, and a file that keeps growing is waited for without limit.
            empty_since = now;
        } else if (std::chrono::duration<double>(now - empty_since).count() >= _missing_file_timeout_s) {
            // Deleted or never written: holding the worker would stall every later frame.
            _report_fs_error(path, info.exists()
                                       ? QStringLiteral("file still empty after %1 s").arg(_missing_file_timeout_s)
                                       : QStringLiteral("file missing for %1 s").arg(_missing_file_timeout_s));
            return false;
        }
        last_size = size;
        sleep_seconds(period);
    }
}

ImagePtr FileReader::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const auto* path = std::get_if<QString>(&item);
    // An item that holds no path skips both waits and the read.
    if (!path) return _trace.result(image_in(item));
    _wait_for_memory();
    // A file given up on yields a null image, with the error already reported.
    if (!_wait_until_complete(*path)) return _trace.result(ImagePtr{});
    ImagePtr image = read_disk_image(*path);
    if (image) image->ticket = *path;
    return _trace.result(image);
}

}  // namespace nightloom
