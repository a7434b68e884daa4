#include "file_reader.h"

#include "core/messaging.h"
#include "core/system_resources.h"
#include "core/text_forms.h"
#include "core/trace.h"
#include "readers/disk_image_reader.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr std::chrono::milliseconds MEMORY_POLLING_PERIOD{200};

// What the processing chain holds for each pixel of a frame once it is read, all workers
// together: the float planes of the frame, the stack, the alignment's warped copy, the
// enhancement's copies, the output and screen images and the saver's copies. Measured with
// `nightloom-cli bench` on 12-megapixel frames (peak resident memory less the program's own):
// about 66 bytes for a mosaic, 26 for a grey frame; kept a little above.
constexpr double COLOUR_CHAIN_BYTES_PER_PIXEL = 72;
constexpr double GREY_CHAIN_BYTES_PER_PIXEL = 30;

// This process's resident memory: a session's stack and results are part of the working set
// the next frame needs, and already counted out of the memory available.
std::int64_t resident_memory() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}
}  // namespace

FileReader::FileReader(const RunningProfile& profile, int preserved_memory_code,
                       std::shared_ptr<UnfinishedFrames> unfinished, std::shared_ptr<FrameFingerprints> fingerprints,
                       std::function<std::int64_t()> available_memory_query)
    : _profile(profile),
      _preserved_memory_code(preserved_memory_code),
      _unfinished(std::move(unfinished)),
      _fingerprints(std::move(fingerprints)),
      _available_memory(available_memory_query ? std::move(available_memory_query) : available_memory) {}

std::int64_t FileReader::_wait_for_memory() const {
    // A hand-edited code outside the table keeps the nearest amount.
    const int code = std::clamp(_preserved_memory_code, 0, static_cast<int>(MEMORY_CODES_MAPPING.size()) - 1);
    const std::int64_t to_preserve = MEMORY_CODES_MAPPING[code];
    const NightloomLogAdapter logger(LOGGER_NAME);
    std::int64_t available = _available_memory();
    for (; available < to_preserve; available = _available_memory()) {
        logger.info(QStringLiteral("RAM amount to preserve: %1 / Available: %2. Waiting...")
                        .arg(human_readable_byte_size(static_cast<double>(to_preserve)),
                             human_readable_byte_size(static_cast<double>(available))));
        std::this_thread::sleep_for(MEMORY_POLLING_PERIOD);
    }
    return available;
}

FileReader::Arrival FileReader::_look_until_settled(const QString& path, FileState& state) const {
    const double period = _profile.get_file_read_size_polling_period();
    state = FileState::of(path);
    if (!state.exists) return Arrival::vanished;
    if (state.is_directory) return Arrival::folder;
    if (state.size == 0) return Arrival::empty;
    if (!state.untouched_for(period)) {
        std::this_thread::sleep_for(std::chrono::duration<double>(period));
        const FileState again = FileState::of(path);
        if (!again.exists) return Arrival::vanished;
        if (again != state) return Arrival::changing;
    }
    return _zero_filled(path);
}

FileReader::Arrival FileReader::_zero_filled(const QString& path) const {
    if (!_unfinished) return Arrival::settled;
    switch (zero_filled_end(path)) {
        case ZeroFilled::head: return Arrival::zero_head;
        case ZeroFilled::tail: return _unfinished->take_kept_still(path) ? Arrival::settled : Arrival::zero_tail;
        case ZeroFilled::nowhere: break;
    }
    return Arrival::settled;
}

void FileReader::_set_aside(const QString& path, const FileState& seen, const QString& error, bool read_when_still) {
    if (!_unfinished) {
        _report_fs_error(path, error);
        _note_drop(DropNote::Kind::failed, error);
        return;
    }
    _note_drop(DropNote::Kind::returns_later, error);
    NightloomLogAdapter(LOGGER_NAME)
        .info(QStringLiteral("File '%1' is not complete yet (%2): it is read again once it changes").arg(path, error));
    _unfinished->add(path, seen, error, read_when_still);
}

ImagePtr FileReader::_stacked_once(const ImagePtr& image) {
    if (!_fingerprints) return image;
    const std::optional<QString> first = _fingerprints->first_with_pixels_of(*image);
    if (!first) return image;
    _note_drop(DropNote::Kind::duplicate, QStringLiteral("the same pixels as ") + QFileInfo(*first).fileName());
    MESSAGE_HUB.dispatch_warning(
        LOGGER_NAME, QT_TRANSLATE_NOOP("", "File {} holds the same pixels as {}: the frame is stacked once"),
        {image->ticket.value_or(QString()), *first});
    return nullptr;
}

ImagePtr FileReader::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const auto* path = std::get_if<QString>(&item);
    if (!path) return _trace.result(image_in(item));
    const MemoryBudget memory_budget{_wait_for_memory() + resident_memory(), COLOUR_CHAIN_BYTES_PER_PIXEL,
                                     GREY_CHAIN_BYTES_PER_PIXEL};
    if (_unfinished) _unfinished->forget(*path);

    FileState seen;
    switch (_look_until_settled(*path, seen)) {
        case Arrival::vanished:
            // Renamed or deleted since it was reported: a new name is reported on its own.
            NightloomLogAdapter(LOGGER_NAME).info(QStringLiteral("File '%1' vanished before it was read").arg(*path));
            _note_drop(DropNote::Kind::not_a_frame, QStringLiteral("vanished before it was read"));
            return _trace.result(ImagePtr{});
        case Arrival::folder:
            _note_drop(DropNote::Kind::not_a_frame, QStringLiteral("a folder"));
            return _trace.result(ImagePtr{});
        case Arrival::empty: _set_aside(*path, seen, QStringLiteral("empty file")); return _trace.result(ImagePtr{});
        case Arrival::changing:
            _set_aside(*path, seen, QStringLiteral("file still being written"));
            return _trace.result(ImagePtr{});
        case Arrival::zero_head:
            _set_aside(*path, seen, QStringLiteral("file still zero-filled: its writer has not written it yet"));
            return _trace.result(ImagePtr{});
        case Arrival::zero_tail:
            _set_aside(*path, seen, QStringLiteral("file still zero-filled at its end"), true);
            return _trace.result(ImagePtr{});
        case Arrival::settled: break;
    }
    if (_fingerprints && _fingerprints->read_as(*path, seen)) {
        // A second report of the same file (seen again while it was written): no frame of its own.
        NightloomLogAdapter(LOGGER_NAME).debug(QStringLiteral("File '%1' was read as it is already").arg(*path));
        _note_drop(DropNote::Kind::not_a_frame, QStringLiteral("read already as it is"));
        return _trace.result(ImagePtr{});
    }
    ReadAttempt attempt = try_read_disk_image(*path, memory_budget);
    if (attempt.image && _unfinished && FileState::of(*path) != seen) {
        // Pixels read while the writer was still at work are a mixture of two states.
        _set_aside(*path, seen, QStringLiteral("file changed while it was read"));
        return _trace.result(ImagePtr{});
    }
    if (attempt.image) {
        if (_fingerprints) _fingerprints->note_read(*path, seen);
        attempt.image->ticket = *path;
        if (_unfinished && _unfinished->take_late_arrival(*path))
            MESSAGE_HUB.dispatch_info(LOGGER_NAME, QT_TRANSLATE_NOOP("", "File {} arrived late: read after all"),
                                      {*path});
        return _trace.result(_stacked_once(attempt.image));
    }
    if (attempt.incomplete || FileState::of(*path) != seen) {
        _set_aside(*path, seen, attempt.error);
    } else {
        if (_unfinished) _unfinished->take_late_arrival(*path);
        _report_fs_error(*path, attempt.error);
        _note_drop(DropNote::Kind::failed, attempt.error);
    }
    return _trace.result(ImagePtr{});
}

}  // namespace nightloom
