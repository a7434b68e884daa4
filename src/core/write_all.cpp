/*
 * Loops over write() until the whole buffer has gone out or an error other than an interruption
 * stops it.
 */
#include "write_all.h"

#include <unistd.h>
#include <cerrno>

namespace nightloom {

int write_all(int descriptor, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (written < size) {
        // If 60 of 100 bytes go out, the next turn offers the last 40.
        const ssize_t count = ::write(descriptor, bytes + written, size - written);
        if (count >= 0)
            written += static_cast<std::size_t>(count);
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

}  // namespace nightloom
