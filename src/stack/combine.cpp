#include "combine.h"

#include "model/statistics.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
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

constexpr int NEIGHBOURHOOD = 3;
constexpr int STAR_REACH = 5;
// Enough samples for a steady median, few enough to cost nothing beside the filters.
constexpr double NOISE_SAMPLES = 2e5;
// The mask is worked out in strips of rows, so that its work arrays stay a few cache-sized rows
// instead of frame-sized planes allocated for every frame.
constexpr int STRIP_ROWS = 64;
// How far a strip reads beyond its own rows: the 3x3 sums, then the brightest of them nearby.
constexpr int HALO = NEIGHBOURHOOD / 2 + STAR_REACH / 2;

// Where the frame brings data: inside its footprint, counted, finite in the frame and the stack.
template <typename Visit>
void for_each_covered(const cv::Mat& counts, const Footprint& footprint, int row_step, int column_step, Visit visit) {
    for (int y = 0; y < counts.rows; y += row_step) {
        const Span span = footprint[static_cast<std::size_t>(y)];
        const ushort* count = counts.ptr<ushort>(y);
        for (int i = span.begin; i < span.end; i += column_step)
            if (count[i] != 0) visit(y, i, count[i]);
    }
}

// How a plane's noise grows with the light: a sum over 3x3 pixels of a frame's excess over the
// stack varies by g² (σx² + σ̄² / c) on the sky and by β · g² / 9 more for each unit of light in
// those pixels, the shot noise of that light (β: ADU per electron, times 1 + 1 / c as the stack
// carries its own). β comes from the frame itself: the excess sums at stars, measured against
// the model so that their median normalised square is a normal variate's. What else a star's
// core changes by between frames (the sub-pixel warp, the colour filter's phase) grows with the
// light too, and comes into β with it.
struct NoiseGrowth {
    double gain = 0;  // g²
    double shot = 0;  // β
};

// One plane of the frame and of the stack with what the clipping model knows of them.
struct PlaneModel {
    cv::Mat frame;
    cv::Mat stack;
    double frame_sky = 0;
    double stack_sky = 0;
    double frame_variance = 0;
    double stack_variance = 0;
    NoiseGrowth noise;
};

// Where a pixel of the frame brings data to the clipping: counted, finite in the frame and the stack.
bool brings_data(ushort count, float x, float m) { return count != 0 && std::isfinite(x) && std::isfinite(m); }

// The frame's excess over the stack, each against its own sky, and the stack's light above its
// sky at one pixel that brings data.
struct ExcessAndLight {
    float excess = 0;
    float light = 0;
};
ExcessAndLight excess_and_light(const PlaneModel& plane, float x, float m) {
    const double above_sky = m - plane.stack_sky;
    return {static_cast<float>((x - plane.frame_sky) - above_sky), static_cast<float>(std::max(0.0, above_sky))};
}

// The same at any pixel: zero where the frame brings no data.
ExcessAndLight excess_and_light_at(const PlaneModel& plane, const cv::Mat& counts, const Footprint& footprint, int y,
                                   int i) {
    const Span span = footprint[static_cast<std::size_t>(y)];
    if (i < span.begin || i >= span.end) return {};
    const float x = plane.frame.ptr<float>(y)[i];
    const float m = plane.stack.ptr<float>(y)[i];
    if (!brings_data(counts.ptr<ushort>(y)[i], x, m)) return {};
    return excess_and_light(plane, x, m);
}

// The footprint's part of a row of excess_and_light_row in double lanes, the same operations in
// the same order as excess_and_light, so equal results. Gives the column it reached.
int excess_and_light_lanes(const PlaneModel& plane, const ushort* count, const float* x, const float* m, int begin,
                           int end, float* e, float* light) {
    int i = begin;
#if CV_SIMD_64F
    constexpr int lanes = cv::v_float32::nlanes;
    const cv::v_float32 infinity = cv::vx_setall_f32(std::numeric_limits<float>::infinity()),
                        zero = cv::vx_setzero_f32();
    const cv::v_float64 frame_sky = cv::vx_setall_f64(plane.frame_sky), stack_sky = cv::vx_setall_f64(plane.stack_sky),
                        none = cv::vx_setzero_f64();
    for (; i + lanes <= end; i += lanes) {
        const cv::v_float32 v = cv::vx_load(x + i), stacked = cv::vx_load(m + i);
        const cv::v_float32 valid =
            cv::v_reinterpret_as_f32(cv::vx_load_expand(count + i) != cv::vx_setzero_u32()) &
            (cv::v_abs(v) < infinity) & (cv::v_abs(stacked) < infinity);  // false for NaN
        const cv::v_float64 above_low = cv::v_cvt_f64(stacked) - stack_sky,
                            above_high = cv::v_cvt_f64_high(stacked) - stack_sky;
        const cv::v_float32 excess = cv::v_cvt_f32((cv::v_cvt_f64(v) - frame_sky) - above_low,
                                                   (cv::v_cvt_f64_high(v) - frame_sky) - above_high);
        const cv::v_float32 lit = cv::v_cvt_f32(cv::v_max(above_low, none), cv::v_max(above_high, none));
        cv::v_store(e + i, cv::v_select(valid, excess, zero));
        cv::v_store(light + i, cv::v_select(valid, lit, zero));
    }
#else
    (void)plane, (void)count, (void)x, (void)m, (void)end, (void)e, (void)light;
#endif
    return i;
}

// One row of excess_and_light_at, all columns.
void excess_and_light_row(const PlaneModel& plane, const cv::Mat& counts, const Footprint& footprint, int y, float* e,
                          float* light) {
    std::fill(e, e + counts.cols, 0.f);
    std::fill(light, light + counts.cols, 0.f);
    const Span span = footprint[static_cast<std::size_t>(y)];
    const ushort* count = counts.ptr<ushort>(y);
    const float* x = plane.frame.ptr<float>(y);
    const float* m = plane.stack.ptr<float>(y);
    const int begin = std::clamp(span.begin, 0, counts.cols);
    const int end = std::clamp(span.end, begin, counts.cols);
    for (int i = excess_and_light_lanes(plane, count, x, m, begin, end, e, light); i < end; ++i) {
        if (!brings_data(count[i], x[i], m[i])) continue;
        const ExcessAndLight pixel = excess_and_light(plane, x[i], m[i]);
        e[i] = pixel.excess;
        light[i] = pixel.light;
    }
}

// The median of χ² with one degree of freedom: a squared normal variate's.
constexpr double MEDIAN_SQUARED_NORMAL = 0.454936;
// Star samples below this many are too few for β; the sky's own noise then tells it, as if the
// sky's level were all its shot noise.
constexpr std::size_t FEWEST_STAR_SAMPLES = 50;
// Light counts as a star's once its shot noise could matter beside the sky's: a few sigmas.
constexpr double STAR_SIGMAS = 3;

// β such that the median of square / (base + β · slope) is a squared normal variate's; 0 when
// the sky's noise already accounts for the stars.
double shot_noise_slope(const std::vector<float>& square, const std::vector<float>& base,
                        const std::vector<float>& slope) {
    std::vector<float> ratios(square.size());
    const auto median_ratio = [&](double beta) {
        for (std::size_t i = 0; i < square.size(); ++i)
            ratios[i] = static_cast<float>(square[i] / (base[i] + beta * slope[i]));
        return median_of(ratios);
    };
    if (median_ratio(0) <= MEDIAN_SQUARED_NORMAL) return 0;
    double low = 0, high = 1;
    while (median_ratio(high) > MEDIAN_SQUARED_NORMAL && high < 1e9) high *= 4;
    for (int step = 0; step < 40; ++step) {
        const double middle = 0.5 * (low + high);
        (median_ratio(middle) > MEDIAN_SQUARED_NORMAL ? low : high) = middle;
    }
    return high;
}

// g² and β of the clipping model, over a sparse grid of the covered pixels: g² is the variance
// of the 3x3 sums of the excess, measured robustly (stars and outliers are few), over the
// per-pixel variance that the model gives there.
NoiseGrowth noise_growth(const PlaneModel& plane, const cv::Mat& counts, const Footprint& footprint) {
    const int step = std::max(1, static_cast<int>(std::sqrt(counts.total() / NOISE_SAMPLES)));
    std::vector<float> sums, light_sums, variances;
    // Each sample's 3x3 pixels alone, mirrored at the frame's edges as the strips' filters
    // mirror them: whole rows of the excess would be made for a few of their pixels.
    for_each_covered(counts, footprint, step, step, [&](int y, int i, int count) {
        double sum = 0, light_sum = 0;
        constexpr int reach = NEIGHBOURHOOD / 2;
        const bool inside = y >= reach && y + reach < counts.rows && i >= reach && i + reach < counts.cols;
        const auto mirrored = [inside](int index, int length) {
            return inside ? index : cv::borderInterpolate(index, length, cv::BORDER_REFLECT_101);
        };
        for (int d = 0; d < NEIGHBOURHOOD; ++d) {
            const int row = mirrored(y + d - reach, counts.rows);
            for (int c = 0; c < NEIGHBOURHOOD; ++c) {
                const int column = mirrored(i + c - reach, counts.cols);
                const ExcessAndLight pixel = excess_and_light_at(plane, counts, footprint, row, column);
                sum += pixel.excess;
                light_sum += pixel.light;
            }
        }
        sums.push_back(static_cast<float>(sum));
        light_sums.push_back(static_cast<float>(light_sum));
        variances.push_back(static_cast<float>(plane.frame_variance + plane.stack_variance / count));
    });
    constexpr double INDEPENDENT = NEIGHBOURHOOD * NEIGHBOURHOOD;
    NoiseGrowth growth{INDEPENDENT, 0};
    if (sums.empty()) return growth;
    std::vector<float> pixel_variances(variances);
    const double pixel_variance = median_of(pixel_variances);
    std::vector<float> deviations(sums);
    const double centre = median_of(deviations);
    for (float& deviation : deviations) deviation = static_cast<float>(std::abs(deviation - centre));
    const double sum_sigma = MAD_TO_SIGMA * median_of(deviations);
    if (pixel_variance > 0) growth.gain = sum_sigma * sum_sigma / pixel_variance;
    std::vector<float> square, base, slope;
    for (std::size_t s = 0; s < sums.size(); ++s) {
        const double sky_variance = growth.gain * variances[s];
        if (!(light_sums[s] > STAR_SIGMAS * std::sqrt(sky_variance))) continue;
        square.push_back(static_cast<float>((sums[s] - centre) * (sums[s] - centre)));
        base.push_back(static_cast<float>(sky_variance));
        slope.push_back(static_cast<float>(growth.gain / INDEPENDENT * light_sums[s]));
    }
    if (square.size() >= FEWEST_STAR_SAMPLES)
        growth.shot = shot_noise_slope(square, base, slope);
    else if (plane.frame_sky > 0)
        growth.shot = plane.frame_variance / plane.frame_sky;
    return growth;
}

// A strip's work arrays, kept from one strip to the next of the same thread.
struct StripArrays {
    cv::Mat excess, light, excess_sums, light_sums;
};

// Whether a pixel's 3x3 sum of the excess stands more than k·σ above the stack (see ClipModel).
class OutlierTest {
public:
    // A row of the strip: light_sums holds the strip's rows, of which this is the given one.
    struct Row {
        const ushort* count;
        const float* excess_sums;
        const cv::Mat& light_sums;
        int strip_row;
    };

    OutlierTest(const PlaneModel& plane, const ClipModel& clip)
        : _k2(clip.k * clip.k),
          _star_fraction(clip.star_fraction),
          _gain(plane.noise.gain),
          _frame_variance(plane.frame_variance),
          _stack_variance(plane.stack_variance),
          _shot_per_light(plane.noise.shot * plane.noise.gain / (NEIGHBOURHOOD * NEIGHBOURHOOD)),
          _least_outlier(static_cast<float>(0.999 * std::sqrt(std::max(0.0, _k2 * _gain * _frame_variance)))) {}

    bool operator()(const Row& row, int i) const {
        const ushort count = row.count[i];
        const float e = row.excess_sums[i];
        if (count == 0 || !(e > 0)) return false;
        const double sky_and_light = _gain * (_frame_variance + _stack_variance / count) +
                                     _shot_per_light * row.light_sums.ptr<float>(row.strip_row)[i];
        const double square = double(e) * e;
        // The star's part only adds to the variance: wanted only where the rest does not hold the sum.
        if (!(square > _k2 * sky_and_light)) return false;
        const double star = _star_fraction * brightest_nearby(row, i);
        return square > _k2 * (sky_and_light + star * star);
    }

#if CV_SIMD
    // Whether any of the lanes from column i on may be an outlier. The model's variance is never
    // below the sky's own part, g² σx², so a sum that stays below k times its root (with a margin
    // for rounding) is none: nearly every sky pixel is passed over with one comparison.
    bool any_in_lanes(const Row& row, int i) const {
        const cv::v_float32 e = cv::vx_load(row.excess_sums + i);
        const cv::v_float32 counted =
            cv::v_reinterpret_as_f32(cv::vx_load_expand(row.count + i) != cv::vx_setzero_u32());
        return cv::v_check_any(cv::v_reinterpret_as_s32(counted & (e > cv::vx_setall_f32(_least_outlier))));
    }
#endif

private:
    // The brightest 3x3 sum of the light within the star's reach, of the strip's rows: a star's
    // wings are judged against the star, not against their own faint light, which a slightly
    // different centring or sharpness changes many times over.
    static float brightest_nearby(const Row& row, int i) {
        constexpr int reach = STAR_REACH / 2;
        const cv::Mat& sums = row.light_sums;
        const int left = std::max(0, i - reach), right = std::min(sums.cols - 1, i + reach);
        float brightest = -std::numeric_limits<float>::infinity();
        for (int y = std::max(0, row.strip_row - reach); y <= std::min(sums.rows - 1, row.strip_row + reach); ++y) {
            const float* sum = sums.ptr<float>(y);
            for (int x = left; x <= right; ++x) brightest = std::max(brightest, sum[x]);
        }
        return brightest;
    }

    double _k2;
    double _star_fraction;
    double _gain;
    double _frame_variance;
    double _stack_variance;
    double _shot_per_light;
    float _least_outlier;  // no sum at or below it is an outlier
};

// Marks 255 in rows [begin, end) of the mask where the plane's excess is an outlier; gives how
// many it marked.
long long mark_strip(const PlaneModel& plane, const cv::Mat& counts, const Footprint& footprint, const ClipModel& clip,
                     int begin, int end, StripArrays& work, cv::Mat& mask) {
    const int first = std::max(0, begin - HALO);
    const int last = std::min(counts.rows, end + HALO);
    work.excess.create(last - first, counts.cols, CV_32F);
    work.light.create(last - first, counts.cols, CV_32F);
    for (int y = first; y < last; ++y)
        excess_and_light_row(plane, counts, footprint, y, work.excess.ptr<float>(y - first),
                             work.light.ptr<float>(y - first));
    // The strip's own rows come out as on the whole frame: its edge rows are only read beyond
    // the halo, and at the frame's edges the strip's edges are the frame's.
    const cv::Size box(NEIGHBOURHOOD, NEIGHBOURHOOD);
    cv::boxFilter(work.excess, work.excess_sums, -1, box, cv::Point(-1, -1), false);
    cv::boxFilter(work.light, work.light_sums, -1, box, cv::Point(-1, -1), false);
    const OutlierTest test(plane, clip);
    long long found = 0;
    for (int y = begin; y < end; ++y) {
        const Span span = footprint[static_cast<std::size_t>(y)];
        const OutlierTest::Row row{counts.ptr<ushort>(y), work.excess_sums.ptr<float>(y - first), work.light_sums,
                                   y - first};
        uchar* marked = mask.ptr<uchar>(y);
        const auto mark = [&](int i) {
            if (!test(row, i)) return;
            marked[i] = 255;
            ++found;
        };
        const int span_begin = std::clamp(span.begin, 0, counts.cols);
        const int span_end = std::clamp(span.end, span_begin, counts.cols);
        int i = span_begin;
#if CV_SIMD
        // Outliers are rare: the lanes tell where one may be, the pixel's own test decides.
        constexpr int lanes = cv::v_float32::nlanes;
        for (; i + lanes <= span_end; i += lanes)
            if (test.any_in_lanes(row, i))
                for (int lane = i; lane < i + lanes; ++lane) mark(lane);
#endif
        for (; i < span_end; ++i) mark(i);
    }
    return found;
}

// 255 where the 3x3 sum of a frame's excess, in any plane, stands more than k·σ above the stack
// (see ClipModel), widened by the footprint radius; empty when there is none.
cv::Mat outlier_mask(const std::vector<cv::Mat>& frame, const std::vector<cv::Mat>& stack, const cv::Mat& counts,
                     const Footprint& footprint, const ClipModel& clip) {
    std::vector<PlaneModel> planes(frame.size());
    for (std::size_t p = 0; p < frame.size(); ++p) {
        PlaneModel& plane = planes[p];
        plane.frame = frame[p];
        plane.stack = stack[p];
        plane.frame_sky = clip.frame[p].level;
        plane.stack_sky = clip.stack_level[p];
        plane.frame_variance = clip.frame[p].sigma * clip.frame[p].sigma;
        plane.stack_variance = clip.stack_frame_variance[p];
    }
    cv::parallel_for_(cv::Range(0, static_cast<int>(planes.size())), [&](const cv::Range& range) {
        for (int p = range.start; p < range.end; ++p) planes[p].noise = noise_growth(planes[p], counts, footprint);
    });
    cv::Mat mask = cv::Mat::zeros(counts.size(), CV_8U);
    std::atomic<long long> outliers{0};
    const int strips = (counts.rows + STRIP_ROWS - 1) / STRIP_ROWS;
    cv::parallel_for_(cv::Range(0, strips), [&](const cv::Range& range) {
        StripArrays work;
        long long found = 0;
        for (int s = range.start; s < range.end; ++s) {
            const int begin = s * STRIP_ROWS;
            const int end = std::min(counts.rows, begin + STRIP_ROWS);
            for (const PlaneModel& plane : planes)
                found += mark_strip(plane, counts, footprint, clip, begin, end, work, mask);
        }
        outliers += found;
    });
    if (outliers == 0) return {};
    const int side = 2 * clip.footprint_radius + 1;
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {side, side}));
    return mask;
}

// The running update of one pixel, plane by plane, as combine_lanes below gives it lane by lane.
struct PixelUpdate {
    float stack_scale;
    float result_scale;
    float rescale;  // of a stack pixel covered before that the frame leaves as it is

    explicit PixelUpdate(Scales scales)
        : stack_scale(scales.stack), result_scale(scales.result), rescale(scales.result / scales.stack) {}

    // Gives whether the frame contributed; rejected tells the mask left it out.
    bool operator()(const RowPointers& row, int i, bool in_footprint, bool& rejected) const {
        bool contributes = in_footprint;
        for (std::size_t p = 0; contributes && p < row.planes; ++p) contributes = std::isfinite(row.frame[p][i]);
        rejected = contributes && rejected;
        contributes = contributes && !rejected;
        const int before = row.count[i];
        if (!contributes) {
            const float kept = before == 0 ? 1.f : rescale;
            for (std::size_t p = 0; p < row.planes; ++p) row.result[p][i] = row.stack[p][i] * kept;
            row.new_count[i] = static_cast<ushort>(before);
            return false;
        }
        const int after = std::min(before + 1, MAX_COUNT);
        const float weight = 1.f / static_cast<float>(after);
        for (std::size_t p = 0; p < row.planes; ++p) {
            const float old_mean = before == 0 ? 0.f : row.stack[p][i] / stack_scale;
            row.result[p][i] = (old_mean + (row.frame[p][i] - old_mean) * weight) * result_scale;
        }
        row.new_count[i] = static_cast<ushort>(after);
        return true;
    }
};

// The footprint's part of a row of three planes, lane by lane without a branch: the same
// operations in the same order as PixelUpdate, so equal results. Gives the column it reached
// and adds the pixels the mask left out.
int combine_lanes(const PixelUpdate& update, const RowPointers& row, int begin, int end, long long& left_out) {
    int i = begin;
#if CV_SIMD
    if (row.planes != 3) return i;
    constexpr int lanes = cv::v_float32::nlanes;
    const cv::v_float32 infinity = cv::vx_setall_f32(std::numeric_limits<float>::infinity()),
                        one = cv::vx_setall_f32(1.f), zero = cv::vx_setzero_f32(),
                        stack_scale = cv::vx_setall_f32(update.stack_scale),
                        result_scale = cv::vx_setall_f32(update.result_scale),
                        rescale = cv::vx_setall_f32(update.rescale);
    const cv::v_uint32 no_count = cv::vx_setzero_u32(), top = cv::vx_setall_u32(MAX_COUNT), step = cv::vx_setall_u32(1);
    cv::v_int32 rejected_lanes = cv::vx_setzero_s32();
    for (; i + lanes <= end; i += lanes) {
        cv::v_float32 v[3], stacked[3];
        for (int p = 0; p < 3; ++p) {
            v[p] = cv::vx_load(row.frame[p] + i);
            stacked[p] = cv::vx_load(row.stack[p] + i);
        }
        const cv::v_float32 finite = (cv::v_abs(v[0]) < infinity) & (cv::v_abs(v[1]) < infinity) &
                                     (cv::v_abs(v[2]) < infinity);  // false for NaN
        cv::v_float32 contributes = finite;
        if (row.mask) {
            const cv::v_float32 rejected =
                cv::v_reinterpret_as_f32(cv::vx_load_expand_q(row.mask + i) != cv::vx_setzero_u32()) & finite;
            rejected_lanes -= cv::v_reinterpret_as_s32(rejected);  // a true lane is -1
            contributes =
                cv::v_reinterpret_as_f32(cv::v_reinterpret_as_u32(finite) & ~cv::v_reinterpret_as_u32(rejected));
        }
        const cv::v_uint32 before = cv::vx_load_expand(row.count + i);
        const cv::v_float32 covered = cv::v_reinterpret_as_f32(before != no_count);
        const cv::v_uint32 after = cv::v_min(before + step, top);
        const cv::v_float32 weight = one / cv::v_cvt_f32(cv::v_reinterpret_as_s32(after));
        const cv::v_float32 kept_scale = cv::v_select(covered, rescale, one);
        for (int p = 0; p < 3; ++p) {
            const cv::v_float32 old_mean = cv::v_select(covered, stacked[p] / stack_scale, zero);
            const cv::v_float32 added = (old_mean + (v[p] - old_mean) * weight) * result_scale;
            cv::v_store(row.result[p] + i, cv::v_select(contributes, added, stacked[p] * kept_scale));
        }
        const cv::v_uint32 counted = cv::v_select(cv::v_reinterpret_as_u32(contributes), after, before);
        cv::v_uint16 packed = cv::v_pack(counted, counted);
        cv::v_store_low(row.new_count + i, packed);
    }
    left_out += cv::v_reduce_sum(rejected_lanes);
#else
    (void)update, (void)row, (void)end, (void)left_out;
#endif
    return i;
}

// The running update over whole arrays, the result written over the frame's own values.
long long accumulate(cv::Mat& frame_data, const cv::Mat& stack_data, const cv::Mat& counts, cv::Mat& new_counts,
                     const Footprint& footprint, const cv::Mat& rejected, Scales scales) {
    std::vector<cv::Mat> frame = planes_of(frame_data);
    const std::vector<cv::Mat> stack = planes_of(stack_data);
    const std::size_t plane_count = frame.size();
    new_counts.create(counts.size(), CV_16U);
    CV_Assert(new_counts.data != counts.data);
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
            const RowPointers row{x.data(),
                                  m.data(),
                                  x.data(),
                                  plane_count,
                                  counts.ptr<ushort>(y),
                                  new_counts.ptr<ushort>(y),
                                  rejected.empty() ? nullptr : rejected.ptr<uchar>(y)};
            local_left_out += combine_row(scales, row, footprint[static_cast<std::size_t>(y)], counts.cols);
        }
        left_out += local_left_out;
    });
    return left_out;
}

}  // namespace

long long combine_row(Scales scales, const RowPointers& row, Span span, int cols) {
    const PixelUpdate update(scales);
    long long left_out = 0;
    const auto one_pixel = [&](int i) {
        const bool in_footprint = i >= span.begin && i < span.end;
        bool left = row.mask && row.mask[i];
        update(row, i, in_footprint, left);
        left_out += left;
    };
    const int begin = std::clamp(span.begin, 0, cols);
    const int end = std::clamp(span.end, begin, cols);
    for (int i = 0; i < begin; ++i) one_pixel(i);
    const int reached = combine_lanes(update, row, begin, end, left_out);
    for (int i = reached; i < cols; ++i) one_pixel(i);
    return left_out;
}

long long mean(cv::Mat& frame, const cv::Mat& stack, const cv::Mat& counts, cv::Mat& new_counts,
               const Footprint& footprint, const ClipModel* clip) {
    check_arrays(frame, stack, counts, footprint);
    cv::Mat rejected;
    if (clip) rejected = outlier_mask(planes_of(frame), planes_of(stack), counts, footprint, *clip);
    return accumulate(frame, stack, counts, new_counts, footprint, rejected, mean_scales());
}

void sum(cv::Mat& frame, const cv::Mat& stack, const cv::Mat& counts, cv::Mat& new_counts, const Footprint& footprint,
         int n) {
    check_arrays(frame, stack, counts, footprint);
    accumulate(frame, stack, counts, new_counts, footprint, {}, sum_scales(n));
}

}  // namespace nightloom::combine
