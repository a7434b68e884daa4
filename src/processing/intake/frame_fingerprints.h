#pragma once
// The frames of a session by the content of their pixels: capture software or a user may copy a
// frame under a second name, and stacking it twice would weigh it double.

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
    // Forgets every frame (a new session).
    void clear();

private:
    using Fingerprint = std::pair<XXH64_hash_t, XXH64_hash_t>;

    static Fingerprint _fingerprint_of(const cv::Mat& data);

    std::mutex _mutex;
    std::map<Fingerprint, QString> _first_tickets;
};

}  // namespace nightloom
