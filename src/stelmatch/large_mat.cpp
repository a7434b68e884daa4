#include "large_mat.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace stelmatch {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t LARGE = 2 * HUGE_PAGE;

// Like OpenCV's standard allocator, but with buffers aligned and advised for huge pages.
// Stateless: one instance serves every array.
class HugePageAllocator : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, std::size_t* step, cv::AccessFlag,
                           cv::UMatUsageFlags) const override {
        std::size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step) {
                if (data && step[i] != cv::Mat::AUTO_STEP) {
                    total = step[i];
                } else {
                    step[i] = total;
                }
            }
            total *= static_cast<std::size_t>(sizes[i]);
        }
        auto* u = new cv::UMatData(this);
        u->size = total;
        if (data) {
            u->data = u->origdata = static_cast<uchar*>(data);
            u->flags |= cv::UMatData::USER_ALLOCATED;
            return u;
        }
        const std::size_t rounded = (total + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* buffer = std::aligned_alloc(HUGE_PAGE, rounded);
        if (!buffer) {
            delete u;
            throw std::bad_alloc();
        }
        // Advice only: without huge pages the buffer works the same, just slower to touch.
        madvise(buffer, rounded, MADV_HUGEPAGE);
        u->data = u->origdata = static_cast<uchar*>(buffer);
        return u;
    }

    bool allocate(cv::UMatData* data, cv::AccessFlag, cv::UMatUsageFlags) const override { return data != nullptr; }

    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        if (!(u->flags & cv::UMatData::USER_ALLOCATED)) std::free(u->origdata);
        delete u;
    }
};

}  // namespace

cv::Mat large_mat(cv::Size size, int type) {
    cv::Mat array;
    if (static_cast<std::size_t>(size.area()) * CV_ELEM_SIZE(type) >= LARGE) {
        // Outlives every array it allocates: the arrays may be handed to the caller.
        static HugePageAllocator allocator;
        array.allocator = &allocator;
    }
    array.create(size, type);
    return array;
}

}  // namespace stelmatch
