#include "display_pass.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "model/live_data.h"
#include "processing/display/crunching.h"
#include "processing/display/eight_bit.h"
#include "processing/display/histogram_computer.h"
#include "processing/enhancement/convert_for_output.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <mutex>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

// Enough stripes for every core to stay busy when one stripe runs slower, few enough that each
// makes its row buffers and its counts only once.
int stripes_for(int rows) { return std::max(1, std::min(rows, cv::getNumThreads() * 4)); }

// The steps settled for one image, applied to a row of its planes at a time.
struct RowSteps {
    std::optional<std::vector<StretchKernel>> stretch;
    std::optional<LevelsCurve> levels;
    std::optional<ColourBalancePlan> balance;

    bool changes_values() const { return stretch || levels || balance; }

    // Values of each channel (n of them, one run per channel) in place, from the levels on.
    void apply_after_stretch(const std::array<float*, 3>& channels, int channel_count, int n, cv::Mat& scratch) const {
        if (levels)
            for (int k = 0; k < channel_count; ++k) levels->apply(channels[k], n, scratch);
        if (balance) balance->apply(channels[0], channels[1], channels[2], n);
    }
    // The same for the values of each channel from in to out (which may be the same).
    void apply(const std::array<const float*, 3>& in, const std::array<float*, 3>& out, int channel_count, int n,
               cv::Mat& scratch) const {
        for (int k = 0; k < channel_count; ++k) {
            if (stretch)
                (*stretch)[k].apply(in[k], out[k], n);
            else if (in[k] != out[k])
                std::copy(in[k], in[k] + n, out[k]);
        }
        apply_after_stretch(out, channel_count, n, scratch);
    }
};

// Each stripe's rows of the planes, through the steps, handed on a row at a time; the stripes run
// side by side, each with its own row buffers.
template <typename Handle>
void for_each_row(const std::vector<cv::Mat>& planes, const RowSteps& steps, Handle&& handle) {
    const int rows = planes[0].rows;
    const int cols = planes[0].cols;
    const int channel_count = static_cast<int>(planes.size());
    const int stripes = stripes_for(rows);
    cv::parallel_for_(cv::Range(0, stripes), [&](const cv::Range& range) {
        std::vector<float> buffer(static_cast<std::size_t>(channel_count) * cols);
        cv::Mat scratch;
        for (int stripe = range.start; stripe < range.end; ++stripe) {
            auto state = handle.begin_stripe();
            for (int r = rows * stripe / stripes; r < rows * (stripe + 1) / stripes; ++r) {
                std::array<const float*, 3> row{};
                std::array<float*, 3> values{};
                for (int k = 0; k < channel_count; ++k) {
                    row[k] = planes[k].ptr<float>(r);
                    values[k] = buffer.data() + static_cast<std::size_t>(k) * cols;
                }
                // The planes are the stack's: what changes them writes into the buffer.
                if (steps.changes_values()) {
                    steps.apply(row, values, channel_count, cols, scratch);
                    for (int k = 0; k < channel_count; ++k) row[k] = values[k];
                }
                handle.row(state, r, row.data());
            }
            handle.end_stripe(state);
        }
    });
}

// The extremes the levels are given: those of the stretched planes, which the stretch makes
// from each channel's own extremes (it keeps the order of values), or of the planes themselves.
// With the stretch on they are known already: it read them.
ValueRange range_before_levels(const std::vector<cv::Mat>& planes,
                               const std::optional<std::vector<StretchKernel>>& stretch) {
    ValueRange range{HUGE_VAL, -HUGE_VAL, 0};
    for (std::size_t k = 0; k < planes.size(); ++k) {
        const ValueRange own = stretch ? (*stretch)[k].range() : finite_range(planes[k]);
        std::array<float, 2> ends{static_cast<float>(own.minimum), static_cast<float>(own.maximum)};
        long long count = own.count;
        if (stretch && ((*stretch)[k].black() || !own.count)) {
            // A channel without a finite value or without spread comes out black.
            ends = {0.f, 0.f};
            count = 1;
        } else if (stretch) {
            (*stretch)[k].apply(ends.data(), ends.data(), 2);
        }
        if (!count) continue;
        range = {std::min<double>(range.minimum, ends[0]), std::max<double>(range.maximum, ends[1]),
                 range.count + count};
    }
    return range;
}

}  // namespace

DisplayPass::DisplayPass(std::shared_ptr<AutoStretch> autostretch, std::shared_ptr<Levels> levels,
                         std::shared_ptr<ColorBalance> color_balance, DynamicData& live_data, Shows shows)
    : _autostretch(std::move(autostretch)),
      _levels(std::move(levels)),
      _color_balance(std::move(color_balance)),
      _live_data(live_data),
      _shows(shows) {}

ImagePtr DisplayPass::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    Image source = *image;
    source.set_color_axis_as(ColourAxis::first);
    if (source.data.depth() != CV_32F) source.data.convertTo(source.data, CV_32F);
    const std::vector<cv::Mat> planes = channel_planes(source.data, source.colour_axis);
    const int channel_count = static_cast<int>(planes.size());
    const int rows = planes[0].rows;
    const int cols = planes[0].cols;

    RowSteps steps;
    steps.stretch = _autostretch->kernels(planes);
    steps.levels = _levels ? _levels->curve() : std::nullopt;
    if (steps.levels) steps.levels->rescale_from(range_before_levels(planes, steps.stretch));
    if (_color_balance) {
        steps.balance = _color_balance->plan();
        if (channel_count != 3) steps.balance.reset();
    }
    if (steps.balance && steps.balance->neutral_sky) {
        // The sky is measured on the sample as the stages before would have left it.
        ColourSample sample = colour_sample(planes);
        const RowSteps before{steps.stretch, steps.levels, std::nullopt};
        const std::array<float*, 3> values{sample.values[0].data(), sample.values[1].data(), sample.values[2].data()};
        cv::Mat scratch;
        before.apply({values[0], values[1], values[2]}, values, 3, static_cast<int>(sample.values[0].size()), scratch);
        steps.balance->take_neutral_sky(sample);
    }
    if (steps.balance && steps.balance->needs_threshold()) {
        // The threshold needs the whole image's gained luminance before any pixel is saturated.
        struct LuminanceCounts {
            const ColourBalancePlan& balance;
            int cols;
            std::vector<int> histogram = std::vector<int>(ColorBalance::HISTOGRAM_BIN_COUNT, 0);
            std::mutex merge_mutex;

            std::vector<int> begin_stripe() { return std::vector<int>(ColorBalance::HISTOGRAM_BIN_COUNT, 0); }
            void row(std::vector<int>& local, int, const float* const* values) {
                balance.count_luminance(values[0], values[1], values[2], cols, local);
            }
            void end_stripe(const std::vector<int>& local) {
                std::lock_guard lock(merge_mutex);
                for (std::size_t b = 0; b < local.size(); ++b) histogram[b] += local[b];
            }
        } counts{*steps.balance, cols};
        const RowSteps before{steps.stretch, steps.levels, std::nullopt};
        for_each_row(planes, before, counts);
        steps.balance->threshold = ColorBalance::_saturation_threshold(counts.histogram);
    }

    cv::Mat samples(rows, cols, CV_16UC(channel_count));
    QImage screen(cols, rows, QImage::Format_RGB32);
    if (screen.isNull()) throw ProcessingError(QStringLiteral("No memory for the screen image"));
    const bool counts_histograms = _shows == Shows::stack;
    struct Outputs {
        cv::Mat& samples;
        uchar* screen;
        std::size_t screen_step;
        int channel_count;
        bool counts_histograms;
        std::mutex merge_mutex;
        SixteenBitCounts counts;
        SixteenBitCounts begin_stripe() const { return SixteenBitCounts(channel_count, HistogramComputer::BIN_COUNT); }
        void row(SixteenBitCounts& local, int r, const float* const* values) {
            auto* out = samples.ptr<std::uint16_t>(r);
            to_sixteen_bits(values, channel_count, samples.cols, out);
            if (counts_histograms) local.add_row(out, samples.cols);
            // A QRgb is stored as the bytes blue, green, red, alpha on the little-endian
            // machines we run on.
            eight_bit_bgr_row(out, channel_count, samples.cols, screen + screen_step * r, 4);
        }
        void end_stripe(const SixteenBitCounts& local) {
            if (!counts_histograms) return;
            std::lock_guard lock(merge_mutex);
            counts.merge(local);
        }
    } outputs{samples,
              screen.bits(),
              static_cast<std::size_t>(screen.bytesPerLine()),
              channel_count,
              counts_histograms,
              {},
              SixteenBitCounts(channel_count, HistogramComputer::BIN_COUNT)};
    for_each_row(planes, steps, outputs);

    ImagePtr result = image->clone(true);
    if (channel_count == 3) {
        result->data = arrays::from_interleaved(samples);
        result->colour_axis = ColourAxis::last;
    } else {
        result->data = samples;
        result->colour_axis = ColourAxis::none;
    }
    auto shown = std::make_shared<const QImage>(std::move(screen));
    if (_shows == Shows::stack) {
        _live_data.set_histogram_container(display_histograms(outputs.counts, static_cast<long long>(rows) * cols));
        _live_data.set_post_processor_result_qimage(std::move(shown));
    } else {
        _live_data.set_last_frame_qimage(std::move(shown));
    }
    return _trace.result(result);
}

}  // namespace nightloom
