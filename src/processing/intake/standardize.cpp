/*
 * Converts a frame to float32 and, when its colours are interleaved, splits them into planes in
 * the same pass. Grey and colour-first images keep their layout and change only their element
 * type.
 */
#include "standardize.h"

#include "core/trace.h"
#include "model/array_utils.h"

#include <opencv2/core/utility.hpp>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
// Rows per task: the split channels of a band stay in cache until they are converted.
constexpr int BAND_ROWS = 16;
}  // namespace

cv::Mat colour_last_to_float_planes(const cv::Mat& colour_last) {
    const cv::Mat interleaved = arrays::as_interleaved(colour_last.isContinuous() ? colour_last : colour_last.clone());
    const int sizes[] = {3, interleaved.rows, interleaved.cols};
    cv::Mat planes(3, sizes, CV_32F);
    // Rounded up so that a short last band is not lost: 50 rows give (50 + 15) / 16 = 4 bands, the
    // last with 2 rows.
    const int bands = (interleaved.rows + BAND_ROWS - 1) / BAND_ROWS;
    cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
        std::vector<cv::Mat> channels;
        for (int band = range.start; band < range.end; ++band) {
            const cv::Range rows(band * BAND_ROWS, std::min((band + 1) * BAND_ROWS, interleaved.rows));
            cv::split(interleaved.rowRange(rows), channels);
            // The target rows already have the right size and type, so convertTo writes straight
            // into planes. Bands do not overlap, so the tasks need no lock.
            for (int k = 0; k < 3; ++k) channels[k].convertTo(arrays::plane(planes, k).rowRange(rows), CV_32F);
        }
    });
    return planes;
}

ImagePtr Standardize::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    ImagePtr image = image_in(item);
    if (!image) return _trace.result(image);
    if (image->is_color() && image->colour_axis == ColourAxis::last) {
        image->data = colour_last_to_float_planes(image->data);
        // Must change together with the data, whose first dimension is now the colour.
        image->colour_axis = ColourAxis::first;
        return _trace.result(image);
    }
    // No scale factor is applied: 40000 stays 40000.0.
    if (image->data.depth() != CV_32F) image->data.convertTo(image->data, CV_32F);
    return _trace.result(image);
}

}  // namespace nightloom
