#include "image.h"

#include "array_utils.h"
#include "core/text_forms.h"
#include "core/trace.h"

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";

int colour_axis(const cv::Mat& data) {
    const auto sizes = arrays::shape(data);
    return static_cast<int>(std::min_element(sizes.begin(), sizes.end()) - sizes.begin());
}
}  // namespace

Image::Image(cv::Mat data_) : data(std::move(data_)) {}

std::shared_ptr<Image> Image::clone(bool keep_ref_to_data) const {
    NL_TRACE(this, keep_ref_to_data);
    auto copy = std::make_shared<Image>(*this);
    if (!keep_ref_to_data) copy->data = data.clone();
    return _trace.result(copy);
}

std::vector<int> Image::dimensions() const {
    auto sizes = arrays::shape(data);
    if (sizes.size() > 2) sizes.erase(sizes.begin() + colour_axis(data));
    return sizes;
}

int Image::width() const {
    const auto sizes = dimensions();
    return sizes.size() < 2 ? 0 : sizes[1];
}

int Image::height() const {
    const auto sizes = dimensions();
    return sizes.size() < 2 ? 0 : sizes[0];
}

bool Image::needs_debayering() const { return !bayer_pattern.isEmpty() && arrays::shape(data).size() < 3; }

bool Image::is_color() const { return arrays::shape(data).size() > 2; }

bool Image::is_bw() const {
    NL_TRACE(this);
    return _trace.result(arrays::shape(data).size() == 2 && bayer_pattern.isEmpty());
}

bool Image::is_same_shape_as(const Image& other) const {
    NL_TRACE(this, &other);
    return _trace.result(arrays::shape(data) == arrays::shape(other.data));
}

void Image::set_color_axis_as(int wanted_axis) {
    NL_TRACE(this, wanted_axis);
    if (arrays::shape(data).size() <= 2) return;
    const int current = colour_axis(data);
    if (current == wanted_axis) return;
    if (current == 0 && wanted_axis == 2) {
        data = arrays::colour_first_to_last(data);
    } else if (current == 2 && wanted_axis == 0) {
        data = arrays::colour_last_to_first(data);
    } else {
        // The middle position: no stage uses it, but keep the contract with a general transpose.
        const auto sizes = arrays::shape(data);
        std::vector<int> order{0, 1, 2};
        order.erase(order.begin() + current);
        order.insert(order.begin() + wanted_axis, current);
        std::vector<int> new_sizes;
        new_sizes.reserve(order.size());
        for (int axis : order) new_sizes.push_back(sizes[axis]);
        cv::Mat moved = arrays::make(new_sizes, data.depth());
        const cv::Mat source = data.isContinuous() ? data : data.clone();
        const std::size_t element = source.elemSize();
        int index[3];
        for (index[0] = 0; index[0] < sizes[0]; ++index[0])
            for (index[1] = 0; index[1] < sizes[1]; ++index[1])
                for (index[2] = 0; index[2] < sizes[2]; ++index[2]) {
                    const int target[3] = {index[order[0]], index[order[1]], index[order[2]]};
                    std::memcpy(moved.ptr(target), source.ptr(index), element);
                }
        data = moved;
    }
}

std::optional<double> Image::usable_exposure_time() const {
    constexpr double LONGEST_EXPOSURE_S = 86400;
    if (std::isfinite(exposure_time) && exposure_time >= 0 && exposure_time <= LONGEST_EXPOSURE_S) return exposure_time;
    return std::nullopt;
}

QString Image::to_text() const {
    return QStringLiteral(
               "Image(ID=%1, Color=%2, Exp. t=%3, Needs Debayer=%4, Bayer Pattern=%5, Width=%6, "
               "Height=%7, Data shape=%8, Data type=%9, Origin=%10, Destination=%11)")
        .arg(reinterpret_cast<quintptr>(this))
        .arg(text_of(is_color()), text_of(exposure_time), text_of(needs_debayering()), bayer_pattern)
        .arg(width())
        .arg(height())
        .arg(arrays::shape_text(data), arrays::dtype_name(data), origin,
             destination.value_or(QStringLiteral("UNDEFINED")));
}

QString to_trace_text(const Image& image) { return image.to_text(); }

void Image::note_calibration(const QString& step) {
    calibration = calibration.isEmpty() ? step : calibration + QStringLiteral("; ") + step;
}

}  // namespace nightloom
