#include "memory_tuning.h"

#include <malloc.h>

namespace nightloom {

void keep_freed_memory_for_reuse() {
    // Large blocks come from the heap instead of private mappings, and the heap top is only
    // trimmed beyond 1 GiB of free space: a steady session reuses the same pages frame after frame.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

}  // namespace nightloom
