/*
 * Counts each incoming result into 512-bin histograms for display, publishes them and passes the
 * same image on; without an image it publishes nothing and returns null.
 */
#include "histogram_computer.h"

#include "core/trace.h"
#include "model/live_data.h"
#include "processing/display/crunching.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = PROCESSING_LOGGER;
}  // namespace

ImagePtr HistogramComputer::process_image(const QueueItem& item) {
    NL_TRACE(this, item_text(item));
    const ImagePtr image = image_in(item);
    if (!image) return nullptr;
    _live_data.set_histogram_container(compute_histograms_for_display(*image, BIN_COUNT));
    return _trace.result(image);
}

}  // namespace nightloom
