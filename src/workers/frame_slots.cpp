/*
 * Counts the places in use under one mutex: try_acquire() waits on _freed for a count below the
 * capacity, release() lowers it and wakes the waiters.
 */
#include "frame_slots.h"

#include <algorithm>
#include <chrono>

namespace nightloom {

// With no place at all, try_acquire() could never succeed.
FrameSlots::FrameSlots(int count) : _capacity(std::max(count, 1)) {}

bool FrameSlots::try_acquire(double timeout_seconds) {
    std::unique_lock lock(_mutex);
    if (!_freed.wait_for(lock, std::chrono::duration<double>(timeout_seconds), [this] { return _in_use < _capacity; }))
        return false;
    ++_in_use;
    return true;
}

void FrameSlots::release(int count) {
    {
        std::lock_guard lock(_mutex);
        _in_use = std::max(_in_use - count, 0);
    }
    _freed.notify_all();
}

int FrameSlots::in_use() const {
    std::lock_guard lock(_mutex);
    return _in_use;
}

}  // namespace nightloom
