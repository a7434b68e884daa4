#include "memory_tuning.h"

#include <malloc.h>

namespace nightloom {

void keep_freed_memory_for_reuse() {
    // Large blocks come from the heap instead of private mappings, and the heap top is only
    // trimmed beyond 1 GiB of free space: a steady session reuses the same pages frame after frame.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    // One heap for every thread. A worker thread's own arena is made of 64 MiB heaps: a frame
    // array larger than that is mapped on its own whatever M_MMAP_MAX says, and unmapped again
    // when freed, so each frame would fault its biggest arrays in anew.
    mallopt(M_ARENA_MAX, 1);
}

}  // namespace nightloom
