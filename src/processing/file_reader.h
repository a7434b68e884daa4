#pragma once
// First pre-process stage: a reported file path to an Image, once memory allows and the file
// has stopped growing.

#include "model/profiles.h"
#include "processing/pipeline.h"

#include <array>
#include <cstdint>
#include <functional>

namespace nightloom {

class FileReader : public ImageProcessor {
public:
    // preserved_mem setting code to the number of bytes the machine must keep free.
    static constexpr std::array<std::int64_t, 4> MEMORY_CODES_MAPPING{268435456LL, 536870912LL, 1073741824LL,
                                                                      2147483648LL};

    // available_memory_query and missing_file_timeout_s replace the system's memory figure and
    // the profile's bounded wait for a file that is missing or empty (tests).
    explicit FileReader(const RunningProfile& profile,
                        std::function<std::int64_t()> available_memory_query = {},
                        double missing_file_timeout_s = -1);

    ImagePtr process_image(const QueueItem& item) override;

    // How long a file may stay missing or empty before it is given up: ten seconds, or
    // twenty polling periods when that is longer (photo profile: 30 s).
    static double default_missing_file_timeout(const RunningProfile& profile);

private:
    void _wait_for_memory() const;
    // False when the file stayed missing or empty for the whole allowed time.
    bool _wait_until_complete(const QString& path) const;

    const RunningProfile _profile;
    const std::function<std::int64_t()> _available_memory;
    const double _missing_file_timeout_s;
};

}  // namespace nightloom
