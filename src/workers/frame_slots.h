#pragma once
// A fixed number of places for frames that hold decoded pixels of their own. A frame takes a
// place before it is read and gives it back once its pixels are in the stack or it is dropped,
// so that frames arriving faster than they stack wait as file names, not as pixels.

#include <condition_variable>
#include <mutex>

namespace nightloom {

class FrameSlots {
public:
    explicit FrameSlots(int count);

    // Takes a place, waiting at most timeout_seconds for one; false when none came free.
    bool try_acquire(double timeout_seconds);
    // Gives a place back; one more than was taken is ignored, so that a frame put on a queue by
    // hand (tools, tests) cannot enlarge the limit.
    void release(int count = 1);

    int in_use() const;
    int capacity() const { return _capacity; }

private:
    const int _capacity;
    mutable std::mutex _mutex;
    std::condition_variable _freed;
    int _in_use = 0;
};

}  // namespace nightloom
