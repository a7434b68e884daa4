/*
 * Removes a smooth sky surface from the stack. The channels are taken as float planes,
 * fit_background models the sky under them all, and subtract_background writes each plane minus
 * its surface plus one pedestal common to all channels, which evens out their sky levels. When
 * there is nothing to subtract, the given image itself is returned, not a copy, so callers must
 * not assume that they own the result.
 */
#include "background_extraction.h"

#include "core/config.h"
#include "core/log.h"
#include "core/trace.h"
#include "model/array_utils.h"
#include "model/labels.h"
#include "processing/enhancement/auto_stretch.h"
#include "processing/enhancement/background_model.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;

QStringList degree_choices() {
    QStringList choices;
    for (int degree = BACKGROUND_MIN_DEGREE; degree <= BACKGROUND_MAX_DEGREE; ++degree)
        choices << QString::number(degree);
    return choices;
}
}  // namespace

BackgroundExtraction::BackgroundExtraction()
    : _parameters{
          std::make_shared<SwitchParameter>(QStringLiteral("active"), I18n::TOOLTIP_BACKGROUND_ACTIVE(),
                                            config::get_background_extraction()),
          std::make_shared<ListParameter>(QStringLiteral("degree"), I18n::TOOLTIP_BACKGROUND_DEGREE(),
                                          QString::number(config::get_background_degree()), degree_choices()),
      } {}

ImagePtr BackgroundExtraction::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return nullptr;
    static const NightloomLogAdapter log(LOGGER_NAME);
    if (!_parameters.active->flag()) return image;

    const ParameterValue chosen = _parameters.degree->value();
    const QString* text = std::get_if<QString>(&chosen);
    // The list parameter normally holds text, "3" giving 3; text that is no number gives 0, which
    // fit_background clamps into the allowed degrees.
    const int degree = text ? text->toInt() : static_cast<int>(as_number(chosen));
    cv::Mat source = image->data;
    if (source.depth() != CV_32F) image->data.convertTo(source, CV_32F);
    const std::vector<cv::Mat> planes = channel_planes(source, image->colour_axis);
    const BackgroundModel model = fit_background(planes, degree);
    // An empty model has no coefficients to evaluate, so it must not reach subtract_background.
    if (model.empty()) {
        log.debug(QStringLiteral("Background extraction skipped: too little sky to sample"));
        return image;
    }
    log.debug(QStringLiteral("Background fitted with degree %1 on %2 cells, pedestal %3")
                  .arg(model.degree)
                  .arg(model.cells_used)
                  .arg(model.pedestal));
    ImagePtr result = image->clone(true);
    result->data = arrays::make(arrays::shape(source), CV_32F);
    // These views already have the size and type that subtract_background asks for, so its create
    // calls keep their memory and the pixels go straight into result->data.
    std::vector<cv::Mat> outputs = channel_planes(result->data, result->colour_axis);
    subtract_background(planes, model, outputs);
    return _trace.result(result);
}

}  // namespace nightloom
