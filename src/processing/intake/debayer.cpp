/*
 * Turns a raw mosaic into colour planes. The stage settles which pattern applies, the image's own
 * or the one from the settings, and layout_for() translates it into OpenCV's conversion code and
 * the position of the red site. demosaic() then picks one of three routes by method and element
 * type. An unknown pattern or an OpenCV failure leaves the stage as a ProcessingError.
 */
#include "debayer.h"

#include "float_bilinear_demosaic.h"
#include "gradient_corrected_demosaic.h"
#include "standardize.h"

#include "core/messaging.h"
#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/imgproc.hpp>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

// What OpenCV makes of an array of more than two dimensions: the last axis as channels, so a
// frame that is already in colour meets the conversion's own refusal.
cv::Mat as_opencv_image(const cv::Mat& data) {
    if (data.dims <= 2) return data;
    // An array of 100 x 200 x 3 becomes 100 x 200 with 3 channels. The reshape needs contiguous
    // memory, hence the clone for data with gaps.
    const int sizes[] = {data.size[0], data.size[1]};
    return (data.isContinuous() ? data : data.clone()).reshape(data.size[2], 2, sizes);
}

struct BayerLayout {
    const char* selector;
    int conversion;
    cv::Point red_site;
};
// The red site is a point, x before y: {1, 0} is the second column of the first row.
const BayerLayout LAYOUTS[] = {{"BG", cv::COLOR_BayerBG2RGB, {0, 0}},
                               {"GB", cv::COLOR_BayerGB2RGB, {1, 0}},
                               {"GR", cv::COLOR_BayerGR2RGB, {0, 1}},
                               {"RG", cv::COLOR_BayerRG2RGB, {1, 1}}};

const BayerLayout* layout_for(const QString& pattern) {
    if (pattern.size() != 4) return nullptr;
    // OpenCV names its codes after the second and third pixels of the second row, which are the
    // pattern's last two letters reversed. RGGB gives "BG" and a red site of (0, 0); GRBG gives
    // "GB" and (1, 0).
    const QString selector = QString(pattern.at(3)) + pattern.at(2);
    for (const BayerLayout& layout : LAYOUTS)
        if (selector == QLatin1String(layout.selector)) return &layout;
    return nullptr;
}

// OpenCV demosaics 8 and 16-bit unsigned photosites only; the others are kept as they are, in
// floats, rather than squeezed into one of those ranges.
bool opencv_can_demosaic(const cv::Mat& mosaic) { return mosaic.depth() == CV_8U || mosaic.depth() == CV_16U; }

cv::Mat demosaic(const cv::Mat& mosaic, const BayerLayout& layout, Demosaic method) {
    // Chosen before the element type is looked at, so this method is given mosaics of whatever
    // depth.
    if (method == Demosaic::gradient_corrected) return demosaic_gradient_corrected(mosaic, layout.red_site);
    // Data with several channels isn't caught here: it goes on to cvtColor, whose exception
    // process_image() converts.
    if (mosaic.channels() == 1 && !opencv_can_demosaic(mosaic)) return demosaic_bilinear_float(mosaic, layout.red_site);
    cv::Mat rgb;
    cv::cvtColor(mosaic, rgb, layout.conversion);
    return colour_last_to_float_planes(arrays::from_interleaved(rgb));
}
}  // namespace

std::optional<int> debayer_conversion_for(const QString& pattern) {
    const BayerLayout* layout = layout_for(pattern);
    return layout ? std::optional(layout->conversion) : std::nullopt;
}

// A forced pattern is enough by itself, even for an image that doesn't ask for debayering.
bool will_be_debayered(const Image& image, const QString& forced_pattern) {
    return image.needs_debayering() || forced_pattern != IntakeSettings::AUTO_PATTERN;
}

ImagePtr Debayer::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return _trace.result(image);
    const QString& preferred = _settings.bayer_pattern;
    if (!will_be_debayered(*image, preferred)) return _trace.result(image);

    QString pattern = image->bayer_pattern;
    if (preferred != IntakeSettings::AUTO_PATTERN) {
        // Warns only when the image has a pattern to contradict: RGGB against a preferred GRBG is
        // reported, and GRBG is then used.
        if (image->needs_debayering() && image->bayer_pattern != preferred)
            MESSAGE_HUB.dispatch_warning(
                LOGGER_NAME,
                QT_TRANSLATE_NOOP("",
                                  "The bayer pattern defined in your preferences differs from the one present in "
                                  "current image. Preferred: {} vs image: {}. Debayering result may be wrong."),
                {preferred, image->bayer_pattern});
        pattern = preferred;
    }
    const BayerLayout* layout = layout_for(pattern);
    if (!layout) throw ProcessingError(QStringLiteral("unsupported bayer pattern : ") + pattern);

    try {
        // Assigned only once the demosaic has succeeded, so a failure leaves the data and the
        // colour axis as they were.
        image->data = demosaic(as_opencv_image(image->data), *layout, _method);
        image->colour_axis = ColourAxis::first;
    } catch (const cv::Exception& error) {
        throw ProcessingError(QStringLiteral("Debayering error : ") + QString::fromStdString(error.what()));
    }
    return _trace.result(image);
}

}  // namespace nightloom
