/*
 * Recognises frames that were read before, through two tables behind one mutex. One maps a 128-bit
 * hash of an image's shape, type and bytes to the ticket of the first image that had it, which
 * finds copies under other names once they are read. The other holds the state each path was last
 * read in, so that an unchanged file can be skipped before reading.
 */
#include "frame_fingerprints.h"

#include "model/array_utils.h"

#include <memory>
#include <vector>

namespace nightloom {

FrameFingerprints::Fingerprint FrameFingerprints::_fingerprint_of(const cv::Mat& data) {
    // The hash takes the pixels as one run of bytes, so a matrix with gaps between its rows is
    // packed first.
    const cv::Mat pixels = data.isContinuous() ? data : data.clone();
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), &XXH3_freeState);
    XXH3_128bits_reset(state.get());
    // Same bytes in another shape or type are another frame.
    const std::vector<int> shape = arrays::shape(pixels);
    const int type = pixels.type();
    XXH3_128bits_update(state.get(), shape.data(), shape.size() * sizeof(int));
    XXH3_128bits_update(state.get(), &type, sizeof(type));
    XXH3_128bits_update(state.get(), pixels.data, pixels.total() * pixels.elemSize());
    const XXH128_hash_t hash = XXH3_128bits_digest(state.get());
    return {hash.high64, hash.low64};
}

std::optional<QString> FrameFingerprints::first_with_pixels_of(const Image& image) {
    // Hashed before locking, so that a large frame does not hold up other threads.
    const Fingerprint fingerprint = _fingerprint_of(image.data);
    const std::lock_guard lock(_mutex);
    // emplace leaves an existing entry alone, so lookup and insertion are one step and the
    // earliest ticket stays.
    const auto [place, added] = _first_tickets.emplace(fingerprint, image.ticket.value_or(QString()));
    if (added) return std::nullopt;
    return place->second;
}

bool FrameFingerprints::read_as(const QString& path, const FileState& state) const {
    const std::lock_guard lock(_mutex);
    const auto read = _read_files.find(path);
    return read != _read_files.end() && read->second == state;
}

void FrameFingerprints::note_read(const QString& path, const FileState& state) {
    const std::lock_guard lock(_mutex);
    _read_files[path] = state;
}

void FrameFingerprints::clear() {
    const std::lock_guard lock(_mutex);
    _first_tickets.clear();
    _read_files.clear();
}

}  // namespace nightloom
