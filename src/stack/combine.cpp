#include "combine.h"

#include <atomic>
#include <cmath>

namespace nightloom::combine {

namespace {

// Runs body(begin, end) over the elements of continuous float arrays in parallel stripes.
template <typename Body>
void for_each_stripe(const cv::Mat& array, Body body) {
    CV_Assert(array.isContinuous() && array.depth() == CV_32F);
    const std::size_t total = array.total() * array.channels();
    constexpr std::size_t stripe = 1 << 16;
    const int stripes = static_cast<int>((total + stripe - 1) / stripe);
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        const std::size_t begin = static_cast<std::size_t>(range.start) * stripe;
        const std::size_t end = std::min(total, static_cast<std::size_t>(range.end) * stripe);
        body(begin, end);
    });
}

void check_pair(const cv::Mat& frame, const cv::Mat& stack) {
    CV_Assert(frame.type() == CV_32F && stack.type() == CV_32F && frame.total() == stack.total() &&
              frame.isContinuous() && stack.isContinuous());
}

}  // namespace

void sum(cv::Mat& frame, const cv::Mat& stack) {
    check_pair(frame, stack);
    float* x = frame.ptr<float>();
    const float* m = stack.ptr<float>();
    for_each_stripe(frame, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) x[i] += m[i];
    });
}

void mean(cv::Mat& frame, const cv::Mat& stack, int n) {
    check_pair(frame, stack);
    float* x = frame.ptr<float>();
    const float* m = stack.ptr<float>();
    const float count = static_cast<float>(n);
    const float next = static_cast<float>(n + 1);
    for_each_stripe(frame, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) x[i] = (count * m[i] + x[i]) / next;
    });
}

long long sigma_clipped_mean(cv::Mat& frame, const cv::Mat& stack, cv::Mat& accumulator, int n, double k,
                             int min_size) {
    check_pair(frame, stack);
    if (accumulator.empty()) accumulator = cv::Mat::zeros(stack.dims, stack.size.p, CV_32F);
    check_pair(accumulator, stack);
    float* x = frame.ptr<float>();
    const float* m = stack.ptr<float>();
    float* a = accumulator.ptr<float>();
    const bool clip = n >= min_size;
    const float count = static_cast<float>(n);
    const float next = static_cast<float>(n + 1);
    const float factor = static_cast<float>(k);
    std::atomic<long long> clipped{0};
    for_each_stripe(frame, [&](std::size_t begin, std::size_t end) {
        long long local_clipped = 0;
        for (std::size_t i = begin; i < end; ++i) {
            float value = x[i];
            if (clip && value > m[i] + factor * std::sqrt(a[i] / count)) {
                value = m[i];
                ++local_clipped;
            }
            const float delta = value - m[i];
            const float new_mean = m[i] + delta / next;
            a[i] += delta * (value - new_mean);
            x[i] = new_mean;
        }
        clipped += local_clipped;
    });
    return clipped;
}

}  // namespace nightloom::combine
