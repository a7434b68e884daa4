/*
 * Converts a mosaic frame to colour inside the Image it arrived in. process_image returns early
 * when there is no image or nothing to debayer; otherwise it settles on one pattern, has it mapped
 * to an OpenCV conversion code and stores the converted pixels back. A pattern forced in the
 * preferences wins over the image's own. An unknown pattern and a refusal by OpenCV both surface
 * as ProcessingError.
 */
#include "debayer.h"

#include "core/config.h"
#include "core/messaging.h"
#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/imgproc.hpp>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
const QString AUTO_PATTERN = QStringLiteral("AUTO");

// What OpenCV makes of an array of more than two dimensions: the last axis as channels, so a
// frame that is already in colour meets the conversion's own refusal.
cv::Mat as_opencv_image(const cv::Mat& data) {
    if (data.dims <= 2) return data;
    const int sizes[] = {data.size[0], data.size[1]};
    // reshape to a new row layout needs one unbroken buffer, hence the clone for data with gaps;
    // continuous data is viewed without a copy. A 100 by 200 by 3 array becomes 100 rows of 200
    // three-channel pixels.
    return (data.isContinuous() ? data : data.clone()).reshape(data.size[2], 2, sizes);
}
}  // namespace

std::optional<int> debayer_conversion_for(const QString& pattern, Demosaic method) {
    if (pattern.size() != 4) return std::nullopt;
    // OpenCV names a mosaic by the second and third pixels of its second row, so RGGB, whose
    // second row runs G B G B, gives BG.
    const QString selector = QString(pattern.at(3)) + pattern.at(2);
    const bool edge_aware = method == Demosaic::edge_aware;
    if (selector == QLatin1String("BG")) return edge_aware ? cv::COLOR_BayerBG2RGB_EA : cv::COLOR_BayerBG2RGB;
    if (selector == QLatin1String("GB")) return edge_aware ? cv::COLOR_BayerGB2RGB_EA : cv::COLOR_BayerGB2RGB;
    if (selector == QLatin1String("GR")) return edge_aware ? cv::COLOR_BayerGR2RGB_EA : cv::COLOR_BayerGR2RGB;
    if (selector == QLatin1String("RG")) return edge_aware ? cv::COLOR_BayerRG2RGB_EA : cv::COLOR_BayerRG2RGB;
    return std::nullopt;
}

bool will_be_debayered(const Image& image) {
    return image.needs_debayering() || config::get_bayer_pattern() != AUTO_PATTERN;
}

ImagePtr Debayer::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return _trace.result(image);
    if (!will_be_debayered(*image)) return _trace.result(image);
    const QString preferred = config::get_bayer_pattern();

    QString pattern = image->bayer_pattern;
    if (preferred != AUTO_PATTERN) {
        // An image without a pattern of its own has nothing to contradict, so the preference then
        // applies silently.
        if (image->needs_debayering() && image->bayer_pattern != preferred)
            MESSAGE_HUB.dispatch_warning(
                LOGGER_NAME,
                QT_TRANSLATE_NOOP("", "The bayer pattern defined in your preferences differs from the one present in "
                                      "current image. Preferred: {} vs image: {}. Debayering result may be wrong."),
                {preferred, image->bayer_pattern});
        pattern = preferred;
    }
    const std::optional<int> conversion = debayer_conversion_for(pattern, _method);
    if (!conversion) throw ProcessingError(QStringLiteral("unsupported bayer pattern : ") + pattern);

    cv::Mat rgb;
    try {
        // The result goes to a separate array, so image->data still holds the mosaic if the
        // conversion throws.
        cv::cvtColor(as_opencv_image(image->data), rgb, *conversion);
    } catch (const cv::Exception& error) {
        throw ProcessingError(QStringLiteral("Debayering error : ") + QString::fromStdString(error.what()));
    }
    image->data = arrays::from_interleaved(rgb);
    return _trace.result(image);
}

}  // namespace nightloom
