#pragma once

#include <opencv2/core.hpp>

namespace stelmatch {

// An uninitialised array for a full frame. Fresh multi-megabyte buffers cost more in page
// faults than the work done on them, so large ones are allocated on huge-page boundaries and
// offered to the kernel for transparent huge pages; small ones are ordinary.
cv::Mat large_mat(cv::Size size, int type);

}  // namespace stelmatch
