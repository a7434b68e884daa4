#pragma once

namespace nightloom {

// Keeps the memory of freed frame-sized arrays in the process for the next frame. By default
// the C library hands every large array back to the system when it is freed, and the next
// frame then pays a page fault per 4 KiB page again: on small or virtualised machines that
// costs more than the processing itself. Call once, first thing in main, before any thread starts.
void keep_freed_memory_for_reuse();

}  // namespace nightloom
