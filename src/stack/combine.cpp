/*
 * Merges a warped frame into the running stack pixel by pixel, leaving the new stack in the
 * frame's array and the new coverage in counts. Both modes check the arrays and then share
 * accumulate, which differs between them just in the scales of the stored values. With a clip
 * model, outlier_mask must run first, because accumulate overwrites the frame values and the
 * counts that the mask is computed from.
 */
#include "combine.h"

#include <opencv2/imgproc.hpp>

#include <atomic>
#include <cmath>
#include <limits>

namespace nightloom::combine {

namespace {

// The highest count a 16-bit plane can hold; the count stops here, as wrapping to 0 would make a
// well-covered pixel look uncovered.
constexpr int MAX_COUNT = std::numeric_limits<ushort>::max();

// The footprint is checked for its number of rows alone. Its spans must lie within the columns,
// since outlier_mask uses them as indices directly.
void check_arrays(const cv::Mat& frame, const cv::Mat& stack, const cv::Mat& counts, const Footprint& footprint) {
    CV_Assert(frame.type() == CV_32F && stack.type() == CV_32F && frame.isContinuous() && stack.isContinuous() &&
              frame.dims == stack.dims && frame.total() == stack.total());
    const cv::Mat plane = planes_of(stack).front();
    CV_Assert(counts.type() == CV_16U && counts.size() == plane.size() &&
              footprint.size() == static_cast<std::size_t>(plane.rows));
}

// 255 where a frame pixel, in any plane, stands more than k·σ above the stack (see ClipModel),
// widened by the footprint radius; empty when there is none.
cv::Mat outlier_mask(const std::vector<cv::Mat>& frame, const std::vector<cv::Mat>& stack, const cv::Mat& counts,
                     const Footprint& footprint, const ClipModel& clip) {
    cv::Mat mask = cv::Mat::zeros(counts.size(), CV_8U);
    std::atomic<long long> outliers{0};
    const double k2 = clip.k * clip.k;
    cv::parallel_for_(cv::Range(0, counts.rows), [&](const cv::Range& rows) {
        long long found = 0;
        for (int y = rows.start; y < rows.end; ++y) {
            const Span span = footprint[static_cast<std::size_t>(y)];
            const ushort* count = counts.ptr<ushort>(y);
            uchar* marked = mask.ptr<uchar>(y);
            for (std::size_t p = 0; p < frame.size(); ++p) {
                const float* x = frame[p].ptr<float>(y);
                const float* m = stack[p].ptr<float>(y);
                const double frame_sky = clip.frame[p].level;
                const double frame_variance = clip.frame[p].sigma * clip.frame[p].sigma;
                const double stack_sky = clip.stack_level[p];
                const double stack_variance = clip.stack_frame_variance[p];
                for (int i = span.begin; i < span.end; ++i) {
                    // Without an earlier contribution there is no stack value to compare with, and
                    // the variance below would divide by zero.
                    if (count[i] == 0) continue;
                    const double above_sky = m[i] - stack_sky;
                    // Taking off each sky level first keeps a frame with a brighter sky from being
                    // marked as a whole.
                    const double deviation = (x[i] - frame_sky) - above_sky;
                    if (!(deviation > 0)) continue;  // NaN too
                    const double star = clip.star_fraction * std::max(0.0, above_sky);
                    // With both noise variances at 100, a count of 4 and no star, this is 125, so
                    // at k = 5 the limit is about 56 above the stack. On a star 400 above the sky,
                    // a fraction of 0.25 adds 100², which raises the limit to about 503.
                    const double variance = frame_variance + stack_variance / count[i] + star * star;
                    // Comparing squares saves the root and is valid because the deviation is
                    // positive here. The finite test excludes a stack value of minus infinity,
                    // whose deviation would pass any limit.
                    if (deviation * deviation > k2 * variance && std::isfinite(m[i])) {
                        marked[i] = 255;
                        // A pixel that stands out in several planes is counted once for each; the
                        // total serves just to tell whether there are any.
                        ++found;
                    }
                }
            }
        }
        outliers += found;
    });
    if (outliers == 0) return {};
    // A radius of 3 gives a 7 by 7 square, so one marked pixel also rejects its neighbours up to 3
    // rows and columns away.
    const int side = 2 * clip.footprint_radius + 1;
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {side, side}));
    return mask;
}

// The running update shared by both modes. The stack holds stack_scale times the mean of the
// frames that covered each pixel; the result holds result_scale times the new mean. Pixels
// without any contribution so far keep their value. Gives the covered pixels left out by the
// mask.
long long accumulate(cv::Mat& frame_data, const cv::Mat& stack_data, cv::Mat& counts, const Footprint& footprint,
                     const cv::Mat& rejected, float stack_scale, float result_scale) {
    std::vector<cv::Mat> frame = planes_of(frame_data);
    const std::vector<cv::Mat> stack = planes_of(stack_data);
    const std::size_t plane_count = frame.size();
    std::atomic<long long> left_out{0};
    cv::parallel_for_(cv::Range(0, counts.rows), [&](const cv::Range& rows) {
        long long local_left_out = 0;
        std::vector<float*> x(plane_count);
        std::vector<const float*> m(plane_count);
        for (int y = rows.start; y < rows.end; ++y) {
            for (std::size_t p = 0; p < plane_count; ++p) {
                x[p] = frame[p].ptr<float>(y);
                m[p] = stack[p].ptr<float>(y);
            }
            const Span span = footprint[static_cast<std::size_t>(y)];
            ushort* count = counts.ptr<ushort>(y);
            const uchar* mask = rejected.empty() ? nullptr : rejected.ptr<uchar>(y);
            for (int i = 0; i < counts.cols; ++i) {
                bool contributes = i >= span.begin && i < span.end;
                // All planes are tested before any is written, so a pixel is taken or left as a
                // whole and its colours share one count.
                for (std::size_t p = 0; contributes && p < plane_count; ++p) contributes = std::isfinite(x[p][i]);
                // Comes after the footprint and finite tests, so pixels that could not have
                // contributed anyway are not counted as rejected.
                if (contributes && mask && mask[i]) {
                    contributes = false;
                    ++local_left_out;
                }
                const int before = count[i];
                if (!contributes) {
                    // In a sum the multiplier grows even where the frame gives nothing: with n = 4
                    // a stored 400 stands for a mean of 100 and becomes 500. The copy is needed in
                    // the mean too, since the result lives in the frame's array.
                    const float rescale = before == 0 ? 1.f : result_scale / stack_scale;
                    for (std::size_t p = 0; p < plane_count; ++p) x[p][i] = m[p][i] * rescale;
                    continue;
                }
                const int after = std::min(before + 1, MAX_COUNT);
                // At the count limit the weight stays at 1/65535, so later frames still move the
                // mean.
                const float weight = 1.f / static_cast<float>(after);
                for (std::size_t p = 0; p < plane_count; ++p) {
                    // A first contribution has weight 1 and ignores whatever the stack held there.
                    const float old_mean = before == 0 ? 0.f : m[p][i] / stack_scale;
                    // For a sum with n = 4, a stored 400 and a new value of 150, the old mean is
                    // 100. A count of 4 gives a mean of 110 and stores 550, the plain sum; a count
                    // of 1 gives 125 and stores 625.
                    x[p][i] = (old_mean + (x[p][i] - old_mean) * weight) * result_scale;
                }
                count[i] = static_cast<ushort>(after);
            }
        }
        left_out += local_left_out;
    });
    return left_out;
}

}  // namespace

long long mean(cv::Mat& frame, const cv::Mat& stack, cv::Mat& counts, const Footprint& footprint,
               const ClipModel* clip) {
    check_arrays(frame, stack, counts, footprint);
    cv::Mat rejected;
    // Without a clip model the mask stays empty, which accumulate takes as nothing rejected.
    if (clip) rejected = outlier_mask(planes_of(frame), planes_of(stack), counts, footprint, *clip);
    return accumulate(frame, stack, counts, footprint, rejected, 1.f, 1.f);
}

void sum(cv::Mat& frame, const cv::Mat& stack, cv::Mat& counts, const Footprint& footprint, int n) {
    check_arrays(frame, stack, counts, footprint);
    // The stack is divided by n to get back its mean, so n must not be 0.
    CV_Assert(n >= 1);
    accumulate(frame, stack, counts, footprint, {}, static_cast<float>(n), static_cast<float>(n + 1));
}

}  // namespace nightloom::combine
