/*
 * Takes the master dark's signal out of the frames while the stage is enabled.
 * RemoveDark::process_image fetches the dark, checks that its shape and Bayer pattern fit, brings
 * it to the frame's element type with conform_dark when the types differ, and replaces the pixels
 * by the result of subtract_dark. A dark that cannot be read or does not fit costs a warning, and
 * the frame goes on unchanged. The converted dark stays in _conformed from one call to the next.
 */
#include "remove_dark.h"

#include "element_types.h"

#include "core/messaging.h"
#include "core/text_forms.h"
#include "core/timer.h"
#include "core/trace.h"
#include "model/array_utils.h"

#include <QFileInfo>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

using Range = std::pair<double, double>;

// A floating-point master normalised to 0..1 never holds much more than 1; one with values
// beyond this was saved in the camera's units.
constexpr double UNIT_SCALE_LIMIT = 2.0;

// Serves both sides of the mapping in conform_dark: the dark's own scale and the frame's target. A
// depth without an entry makes conform_dark throw.
std::optional<Range> allowed_min_and_max(int depth) {
    switch (depth) {
        case CV_8U: return Range{0, 255};
        case CV_8S: return Range{-128, 127};
        case CV_16U: return Range{0, 65535};
        case CV_16S: return Range{-32768, 32767};
        case CV_32S: return Range{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()};
        case CV_16F:
        case CV_32F:
        case CV_64F: return Range{0.0, 1.0};
        default: return std::nullopt;
    }
}

// Row-major view over all elements, as 2-D for OpenCV's element-wise operations.
cv::Mat flat(const cv::Mat& array) { return arrays::flat_view(array.isContinuous() ? array : array.clone()); }

// Both matrices are walked by one running index, so they must be continuous and of equal size,
// source as CV_64F and target with elements of type T.
template <typename T>
void map_onto(const cv::Mat& source, cv::Mat& target, const Range& from, const Range& to) {
    // From an 8-bit dark to a 16-bit frame the slope is 65535 / 255 = 257, so 10 becomes 2570.
    // From 0..1 to 16 bits, 0.01 gives 655.35, stored as 655.
    const double slope = (to.second - to.first) / (from.second - from.first);
    cv::parallel_for_(cv::Range(0, static_cast<int>(source.total())), [&](const cv::Range& range) {
        const double* in = source.ptr<double>();
        T* out = target.ptr<T>();
        for (int i = range.start; i < range.end; ++i) {
            const double value = in[i];
            // Outside the dark's range (or not a number): the nearest end of the frame's range.
            double mapped = to.first;
            // NaN fails both comparisons and keeps to.first. The clamp absorbs rounding in the
            // slope: casting a double outside an integer type's range is undefined behaviour.
            if (value >= from.second)
                mapped = to.second;
            else if (value > from.first)
                mapped = std::clamp(to.first + (value - from.first) * slope, to.first, to.second);
            out[i] = static_cast<T>(mapped);
        }
    });
}
}  // namespace

// Integer darks return at once, as their type fixes their scale. Infinities and NaN are passed
// over, so one such pixel cannot make a normalised dark look like ADU; without a finite value,
// largest stays at minus infinity and nothing is returned. A maximum of 1.3 gives nothing, one of
// 812.5 gives 812.5.
std::optional<double> largest_beyond_unit_scale(const cv::Mat& dark) {
    const int depth = dark.depth();
    if (depth != CV_16F && depth != CV_32F && depth != CV_64F) return std::nullopt;
    cv::Mat values;
    flat(dark).convertTo(values, CV_64F);
    double largest = -std::numeric_limits<double>::infinity();
    for (auto it = values.begin<double>(); it != values.end<double>(); ++it) {
        if (std::isfinite(*it)) largest = std::max(largest, *it);
    }
    return largest > UNIT_SCALE_LIMIT ? std::optional(largest) : std::nullopt;
}

// With DarkScale::adu both ranges are the same, so the slope is 1: for a 16-bit frame a dark value
// of 655.7 becomes 655. Read on the 0 to 1 scale, the same value would be clipped to 65535 and
// black out the pixel.
cv::Mat conform_dark(const cv::Mat& dark, int frame_depth, DarkScale scale) {
    const std::optional<Range> frame_range = allowed_min_and_max(frame_depth);
    if (!frame_range)
        throw ProcessingError(QStringLiteral("unhandled image data type : ") + arrays::dtype_name(frame_depth));
    const std::optional<Range> dark_range = scale == DarkScale::adu ? frame_range : allowed_min_and_max(dark.depth());
    if (!dark_range)
        throw ProcessingError(QStringLiteral("unhandled masterdark data type : ") + arrays::dtype_name(dark));
    cv::Mat values;
    // Double holds the values of the integer and floating-point depths listed above exactly, so
    // map_onto needs only one source type.
    flat(dark).convertTo(values, CV_64F);
    cv::Mat conformed(values.size(), CV_MAKETYPE(frame_depth, 1));
    visit_element_type(
        frame_depth, [&](auto element) { map_onto<decltype(element)>(values, conformed, *dark_range, *frame_range); });
    return conformed.reshape(1, dark.dims, dark.size.p);
}

// The difference goes into a new matrix; the pixels of frame and dark are not written.
cv::Mat subtract_dark(const cv::Mat& frame, const cv::Mat& dark) {
    const cv::Mat light = flat(frame);
    cv::Mat result;
    // Saturated arithmetic: unsigned differences stop at 0, signed ones never wrap.
    cv::subtract(light, flat(dark), result);
    // Signed and floating-point differences can fall below 0: an int16 light of 100 minus a dark
    // of 300 gives -200. The mask sets these to 0, and also pixels where either value is NaN, as
    // the comparison is false there. Unsigned 8 and 16-bit frames skip this extra pass.
    if (frame.depth() != CV_8U && frame.depth() != CV_16U) {
        cv::Mat brighter;
        cv::compare(light, flat(dark), brighter, cv::CMP_GT);
        result.setTo(0, cv::Mat(~brighter));
    }
    return result.reshape(1, frame.dims, frame.size.p);
}

ImagePtr RemoveDark::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    const bool enabled = _settings.subtract_dark;
    const NightloomLogAdapter logger(LOGGER_NAME);
    logger.debug(QStringLiteral("Dark subtraction enabled : ") + text_of(enabled));
    if (!image || !enabled) return _trace.result(image);

    const QString& dark_path = _settings.master_dark_path;
    const ImagePtr dark = _master.read(dark_path);
    if (!dark) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME, QT_TRANSLATE_NOOP("", "Could not read master dark {}. Dark subtraction is SKIPPED"),
            {dark_path});
        return _trace.result(image);
    }
    // This check and the next return the frame instead of throwing, because the pipeline drops an
    // item whose stage throws.
    if (!image->is_same_shape_as(*dark)) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP(
                "", "Data structure inconsistency. Light: {} vs Master dark: {}. Dark subtraction is SKIPPED"),
            {arrays::shape_text(image->data), arrays::shape_text(dark->data)});
        return _trace.result(image);
    }
    // A master of another pattern has the same shape but its colours on the wrong photosites.
    if (!image->bayer_pattern.isEmpty() && !dark->bayer_pattern.isEmpty() &&
        image->bayer_pattern.compare(dark->bayer_pattern, Qt::CaseInsensitive) != 0) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP("", "Bayer pattern inconsistency. Light: {} vs Master dark: {}. Dark subtraction is SKIPPED"),
            {image->bayer_pattern, dark->bayer_pattern});
        return _trace.result(image);
    }
    cv::Mat dark_data = dark->data;
    if (arrays::dtype_name(image->data) != arrays::dtype_name(dark_data)) {
        MESSAGE_HUB.dispatch_info(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP(
                "", "Dark & Light data types mismatch detected. Light: {} vs Master dark: {}. Converting Dark..."),
            {arrays::dtype_name(image->data), arrays::dtype_name(dark_data)});
        // Comparing pointers is enough to spot a new master, since MasterFile returns the same
        // object while the file is unchanged. Holding that object in _conformed also keeps its
        // address from being reused by a later one.
        if (_conformed.dark != dark || _conformed.frame_depth != image->data.depth()) {
            Timer timer;
            _conformed.dark = dark;
            _conformed.frame_depth = image->data.depth();
            _conformed.largest_beyond_unit_scale = largest_beyond_unit_scale(dark_data);
            _conformed.data =
                conform_dark(dark_data, _conformed.frame_depth,
                             _conformed.largest_beyond_unit_scale ? DarkScale::adu : DarkScale::element_type);
            timer.stop();
            logger.debug(QStringLiteral("Dark frame conforming done in %1 ms").arg(timer.elapsed_in_milli_as_str));
        }
        // The remembered maximum repeats this warning for frames that reuse the converted dark.
        if (const std::optional<double> largest = _conformed.largest_beyond_unit_scale)
            MESSAGE_HUB.dispatch_warning(
                LOGGER_NAME,
                QT_TRANSLATE_NOOP("",
                                  "Master dark {} holds floating-point values up to {}, far beyond the 0 to 1 scale: "
                                  "they are subtracted as they stand, in ADU"),
                {dark_path, QString::number(*largest, 'g', 6)});
        dark_data = _conformed.data;
    }
    logger.debug(QStringLiteral("Subtracting dark frame..."));
    Timer timer;
    image->data = subtract_dark(image->data, dark_data);
    // Noted only after the subtraction, so a frame that was skipped above carries no dark note.
    image->note_calibration(QStringLiteral("dark ") + QFileInfo(dark_path).fileName());
    timer.stop();
    logger.debug(QStringLiteral("Dark frame subtracted in %1 ms").arg(timer.elapsed_in_milli_as_str));
    return _trace.result(image);
}

}  // namespace nightloom
