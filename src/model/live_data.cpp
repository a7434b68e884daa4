#include "live_data.h"

namespace nightloom {

DynamicData::DynamicData() = default;

std::shared_ptr<const HistogramContainer> DynamicData::histogram_container() const {
    std::lock_guard lock(_display_mutex);
    return _histogram_container;
}

void DynamicData::set_histogram_container(std::shared_ptr<const HistogramContainer> container) {
    std::lock_guard lock(_display_mutex);
    _histogram_container = std::move(container);
}

std::shared_ptr<const QImage> DynamicData::post_processor_result_qimage() const {
    std::lock_guard lock(_display_mutex);
    return _post_processor_result_qimage;
}

void DynamicData::set_post_processor_result_qimage(std::shared_ptr<const QImage> image) {
    std::lock_guard lock(_display_mutex);
    _post_processor_result_qimage = std::move(image);
}

std::shared_ptr<const QImage> DynamicData::last_frame_qimage() const {
    std::lock_guard lock(_display_mutex);
    return _last_frame_qimage;
}

void DynamicData::set_last_frame_qimage(std::shared_ptr<const QImage> image) {
    std::lock_guard lock(_display_mutex);
    _last_frame_qimage = std::move(image);
}

}  // namespace nightloom
