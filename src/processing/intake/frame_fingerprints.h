#pragma once
// The frames of a session by the content of their pixels: capture software or a user may copy a
// frame under a second name, and stacking it twice would weigh it double. And the files read, as
// they were then: a file reported again unchanged (seen twice while it was written) is no news,
// while one written anew under its name is.

#include "file_reader_unfinished.h"
#include "model/image.h"

#include <QString>

#include <xxhash.h>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace nightloom {

class FrameFingerprints {
public:
    // The ticket of the first frame seen with the same pixels (shape, element type and
    // values), or nothing: then the image is remembered under its ticket.
    std::optional<QString> first_with_pixels_of(const Image& image);
    // Whether the file at path was read before, as it is now.
    bool read_as(const QString& path, const FileState& state) const;
    void note_read(const QString& path, const FileState& state);
    // Forgets every frame and file (a new session).
    void clear();

private:
    using Fingerprint = std::pair<XXH64_hash_t, XXH64_hash_t>;

    static Fingerprint _fingerprint_of(const cv::Mat& data);

    mutable std::mutex _mutex;
    std::map<Fingerprint, QString> _first_tickets;
    std::map<QString, FileState> _read_files;
};

}  // namespace nightloom
