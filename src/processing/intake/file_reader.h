#pragma once
// First pre-process stage: a reported file path to an Image, once memory allows and the file
// has stopped growing. A file still being written does not hold up the frames behind it: it
// is handed to the unfinished frames, which give it back once it has changed.

#include "file_reader_unfinished.h"
#include "frame_fingerprints.h"

#include "model/profiles.h"
#include "workers/pipeline.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace nightloom {

class FileReader : public ImageProcessor {
public:
    // preserved_mem setting code to the number of bytes the machine must keep free.
    static constexpr std::array<std::int64_t, 4> MEMORY_CODES_MAPPING{268435456LL, 536870912LL, 1073741824LL,
                                                                      2147483648LL};

    // preserved_memory_code: an index into MEMORY_CODES_MAPPING (one beyond it keeps the
    // nearest amount). unfinished: where files still being written wait; without it (a one-off read of files
    // that are already there) such a file is reported at once. fingerprints: the frames read
    // so far, so that a copy under another name is not stacked twice. available_memory_query
    // replaces the system's memory figure (tests).
    FileReader(const RunningProfile& profile, int preserved_memory_code,
               std::shared_ptr<UnfinishedFrames> unfinished = {}, std::shared_ptr<FrameFingerprints> fingerprints = {},
               std::function<std::int64_t()> available_memory_query = {});

    ImagePtr process_image(const QueueItem& item) override;

private:
    enum class Arrival { settled, vanished, folder, empty, changing, zero_head, zero_tail };

    // Waits while memory is short; gives the memory available then, which with what this
    // program holds already is the most a frame's working set may take: a frame that can never
    // fit is refused rather than waited for.
    std::int64_t _wait_for_memory() const;
    // The fast path: a file already untouched for one polling period, or unchanged over one,
    // and not zeros still at an end. state: the file as it was first seen.
    Arrival _look_until_settled(const QString& path, FileState& state) const;
    // Zero-filled ends tell of a preallocating writer only while a session watches the files
    // arriving: a one-off read takes the file as it is.
    Arrival _zero_filled(const QString& path) const;
    void _set_aside(const QString& path, const FileState& seen, const QString& error,
                    bool read_when_still = false);
    // The image, or nothing (with a warning) when a frame of the same pixels was read before.
    ImagePtr _stacked_once(const ImagePtr& image);

    const RunningProfile _profile;
    const int _preserved_memory_code;
    const std::shared_ptr<UnfinishedFrames> _unfinished;
    const std::shared_ptr<FrameFingerprints> _fingerprints;
    const std::function<std::int64_t()> _available_memory;
};

}  // namespace nightloom
