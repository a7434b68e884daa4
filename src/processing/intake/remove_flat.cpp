/*
 * Evens out the frames' brightness by dividing them by the master flat, scaled so that its largest
 * value counts as 1. RemoveFlat::process_image fetches the flat, checks shape and Bayer pattern,
 * gets the divisor from finite_maximum and lets divide_by_flat compute the new pixels. A flat that
 * fails a check costs a warning and the frame goes on undivided. A divided frame comes out as
 * uint16, whatever element type it came in with.
 */
#include "remove_flat.h"

#include "element_types.h"

#include "core/messaging.h"
#include "core/text_forms.h"
#include "core/timer.h"
#include "core/trace.h"
#include "model/array_utils.h"

#include <QFileInfo>

#include <opencv2/core/utility.hpp>

#include <cmath>
#include <limits>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
constexpr double SIXTEEN_BITS_MAX_VALUE = 65535;

cv::Mat flat_elements(const cv::Mat& array) { return arrays::flat_view(array.isContinuous() ? array : array.clone()); }

// T is the frame's element type and F the flat's. The three matrices share one running index, so
// they must be continuous and hold equally many elements.
template <typename T, typename F>
void divide_elements(const cv::Mat& frame, const cv::Mat& flat, double flat_maximum, cv::Mat& result) {
    cv::parallel_for_(cv::Range(0, static_cast<int>(frame.total())), [&](const cv::Range& range) {
        const T* light = frame.ptr<T>();
        const F* gain = flat.ptr<F>();
        std::uint16_t* out = result.ptr<std::uint16_t>();
        for (int i = range.start; i < range.end; ++i) {
            // With a flat maximum of 60000, a flat value of 30000 normalises to 0.5: a light of
            // 1000 becomes 2000, and one of 40000 would reach 80000 and stops at 65535.
            double normalised = static_cast<double>(gain[i]) / flat_maximum;
            // A dead pixel of the flat leaves the frame's pixel as it is.
            if (normalised == 0) normalised = 1;
            const double quotient = static_cast<double>(light[i]) / normalised;
            // The negated tests also send NaN to 0.
            out[i] = !(quotient > 0)                      ? 0
                     : quotient >= SIXTEEN_BITS_MAX_VALUE ? static_cast<std::uint16_t>(SIXTEEN_BITS_MAX_VALUE)
                                                          : static_cast<std::uint16_t>(quotient);
        }
    });
}

// Largest value of the flat; NaN when it has none that is a finite number.
double finite_maximum(const cv::Mat& flat) {
    const cv::Mat values = flat_elements(flat);
    double maximum = 0;
    // OpenCV numbers the integer depths from CV_8U to CV_32S below CV_32F; they cannot hold NaN or
    // infinity, so they skip the check. A floating-point flat that passes checkRange needs no mask
    // either.
    if (values.depth() < CV_32F || cv::checkRange(values)) {
        cv::minMaxIdx(values, nullptr, &maximum);
        return maximum;
    }
    cv::Mat finite;
    cv::compare(cv::Mat(cv::abs(values)), std::numeric_limits<double>::max(), finite, cv::CMP_LE);
    // The mask leaves NaN out, as it fails the comparison. A flat of nothing but NaN returns NaN,
    // which the caller's test for a positive maximum turns away.
    if (cv::countNonZero(finite) == 0) return std::nan("");
    cv::minMaxIdx(values, nullptr, &maximum, nullptr, nullptr, finite);
    return maximum;
}

// Shared by two cases in process_image: a file that gave no image, and a flat without a usable
// maximum.
void report_unreadable(const QString& flat_path) {
    MESSAGE_HUB.dispatch_warning(
        LOGGER_NAME, QT_TRANSLATE_NOOP("", "Could not read master flat {}. Flat division is SKIPPED"), {flat_path});
}
}  // namespace

// The nested visits pick the frame's and the flat's element types at run time, so the two may
// differ and the flat needs no conversion beforehand.
cv::Mat divide_by_flat(const cv::Mat& frame, const cv::Mat& flat, double flat_maximum) {
    const cv::Mat light = flat_elements(frame);
    const cv::Mat gain = flat_elements(flat);
    cv::Mat result(light.size(), CV_16U);
    visit_element_type(light.depth(), [&](auto frame_element) {
        visit_element_type(gain.depth(), [&](auto flat_element) {
            divide_elements<decltype(frame_element), decltype(flat_element)>(light, gain, flat_maximum, result);
        });
    });
    // The division ran on flattened views; reshape gives the result the frame's dimensions again
    // without copying.
    return result.reshape(1, frame.dims, frame.size.p);
}

ImagePtr RemoveFlat::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    const bool enabled = _settings.divide_by_flat;
    const NightloomLogAdapter logger(LOGGER_NAME);
    logger.debug(QStringLiteral("Flat division enabled : ") + text_of(enabled));
    if (!image || !enabled) return _trace.result(image);

    const QString& flat_path = _settings.master_flat_path;
    const ImagePtr flat = _master.read(flat_path);
    if (!flat) {
        report_unreadable(flat_path);
        return _trace.result(image);
    }
    if (!image->is_same_shape_as(*flat)) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP("",
                              "Data structure inconsistency. Light: {} vs Master flat: {}. Flat division is SKIPPED"),
            {arrays::shape_text(image->data), arrays::shape_text(flat->data)});
        return _trace.result(image);
    }
    // A master of another pattern has the same shape but its colours on the wrong photosites.
    if (!image->bayer_pattern.isEmpty() && !flat->bayer_pattern.isEmpty() &&
        image->bayer_pattern.compare(flat->bayer_pattern, Qt::CaseInsensitive) != 0) {
        MESSAGE_HUB.dispatch_warning(
            LOGGER_NAME,
            QT_TRANSLATE_NOOP("", "Bayer pattern inconsistency. Light: {} vs Master flat: {}. Flat division is SKIPPED"),
            {image->bayer_pattern, flat->bayer_pattern});
        return _trace.result(image);
    }
    const double maximum = finite_maximum(flat->data);
    // Written as a negation so that NaN is caught along with 0 and negative maxima.
    if (!(maximum > 0)) {
        // A blank or invalid flat cannot be normalised: it is as good as unreadable.
        logger.warning(QStringLiteral("Master flat %1 has no positive finite value").arg(flat_path));
        report_unreadable(flat_path);
        return _trace.result(image);
    }
    logger.debug(QStringLiteral("Dividing by flat frame..."));
    Timer timer;
    image->data = divide_by_flat(image->data, flat->data, maximum);
    // Noted only after the division, so a frame returned earlier carries no flat note.
    image->note_calibration(QStringLiteral("flat ") + QFileInfo(flat_path).fileName());
    timer.stop();
    logger.debug(QStringLiteral("Flat frame divided in %1 ms").arg(timer.elapsed_in_milli_as_str));
    return _trace.result(image);
}

}  // namespace nightloom
