/*
 * Implements the checks, layout changes and descriptions of a pixel record whose colour axis is
 * stated beside the array. Most questions about size or colour pass through check_colour_axis(),
 * so a record whose shape contradicts its stated axis throws instead of being misread. Layout
 * changes replace the array and the axis together. The views hand out the pixels only for the
 * layout their readers can use. to_text() stays outside the check so that a broken record can
 * still be described.
 */
#include "image.h"

#include "array_utils.h"
#include "core/text_forms.h"
#include "core/trace.h"

#include <cmath>
#include <stdexcept>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
const QString UNDEFINED_TEXT = QStringLiteral("UNDEFINED");

// Gives rows, then columns, whichever side the colour lies on: (3, 1080, 1920) stated as first and
// (1080, 1920, 3) stated as last both become (1080, 1920). It trusts the stated axis. The empty()
// tests matter because to_text() comes here unchecked, and erasing from an empty vector is
// undefined.
std::vector<int> sizes_without_colour(const cv::Mat& data, ColourAxis axis) {
    auto sizes = arrays::shape(data);
    if (axis == ColourAxis::first && !sizes.empty()) sizes.erase(sizes.begin());
    if (axis == ColourAxis::last && !sizes.empty()) sizes.pop_back();
    return sizes;
}

// Fewer than two sizes, as an array without pixels may have, count as 0 instead of being read past
// the end.
int columns_of(const std::vector<int>& sizes) { return sizes.size() < 2 ? 0 : sizes[1]; }
int rows_of(const std::vector<int>& sizes) { return sizes.size() < 2 ? 0 : sizes[0]; }
}  // namespace

QString to_text(ColourAxis axis) {
    switch (axis) {
        case ColourAxis::none: return QStringLiteral("none");
        case ColourAxis::first: return QStringLiteral("first");
        case ColourAxis::last: return QStringLiteral("last");
    }
    return {};
}

// Colour must be a dimension of its own, so an OpenCV image with three interleaved channels fails
// at once. An empty array has 0 dimensions and passes as none. The test can refuse a wrong axis
// but not find the right one: (3, 200, 3) passes both as first and as last.
bool fits_colour_axis(const cv::Mat& data, ColourAxis axis) {
    if (data.channels() != 1) return false;
    switch (axis) {
        case ColourAxis::none: return data.dims <= 2;
        case ColourAxis::first: return data.dims == 3 && data.size[0] == 3;
        case ColourAxis::last: return data.dims == 3 && data.size[2] == 3;
    }
    return false;
}

// Does not check the shape against the axis; a mismatch shows at the first method that calls
// check_colour_axis().
Image::Image(cv::Mat data_, ColourAxis colour_axis_) : data(std::move(data_)), colour_axis(colour_axis_) {}

std::shared_ptr<Image> Image::clone(bool keep_ref_to_data) const {
    NL_TRACE(this, keep_ref_to_data);
    // Copying a cv::Mat copies only its header, so at this point both records share their pixels
    // and writing to one would change the other. Stars and filter stacks stay shared even after a
    // deep copy, which is harmless as they are held as const.
    auto copy = std::make_shared<Image>(*this);
    if (!keep_ref_to_data) copy->data = data.clone();
    return _trace.result(copy);
}

void Image::check_colour_axis() const {
    // The free to_text() needs its namespace here, since the member of the same name hides it.
    if (!fits_colour_axis(data, colour_axis))
        throw std::logic_error(QStringLiteral("pixel array of shape %1 does not fit colour axis %2")
                                   .arg(arrays::shape_text(data), nightloom::to_text(colour_axis))
                                   .toStdString());
}

// Checks before it drops the colour axis, so width() and height() throw on a mismatched record
// too.
std::vector<int> Image::dimensions() const {
    check_colour_axis();
    return sizes_without_colour(data, colour_axis);
}

int Image::width() const { return columns_of(dimensions()); }

int Image::height() const { return rows_of(dimensions()); }

// With no bayer pattern the answer is false before is_color() is reached, so the shape is then not
// checked; is_bw() asks in the other order and checks it each time.
bool Image::needs_debayering() const { return !bayer_pattern.isEmpty() && !is_color(); }

bool Image::is_color() const {
    check_colour_axis();
    return colour_axis != ColourAxis::none;
}

bool Image::is_bw() const {
    NL_TRACE(this);
    return _trace.result(!is_color() && bayer_pattern.isEmpty());
}

bool Image::is_same_shape_as(const Image& other) const {
    NL_TRACE(this, &other);
    // The axis is compared as well as the shape, because two (3, 200, 3) arrays can hold different
    // layouts. Neither record is checked, so a mismatch does not throw here.
    return _trace.result(colour_axis == other.colour_axis && arrays::shape(data) == arrays::shape(other.data));
}

void Image::set_color_axis_as(ColourAxis wanted) {
    NL_TRACE(this, nightloom::to_text(wanted));
    // Comes before the test for none, so asking a mono record for none does nothing, while asking
    // it of a colour record throws.
    if (!is_color() || colour_axis == wanted) return;
    if (wanted == ColourAxis::none) throw std::logic_error("moving an axis cannot take the colour out of a record");
    // The record is now known to have the other colour layout, so wanted alone picks the
    // conversion. The axis is restated only afterwards: if the conversion throws, data and
    // colour_axis still agree.
    data = wanted == ColourAxis::last ? arrays::colour_first_to_last(data) : arrays::colour_last_to_first(data);
    colour_axis = wanted;
}

cv::Mat Image::as_channels() const {
    if (!is_color()) return data;
    if (colour_axis != ColourAxis::last) throw std::logic_error("only a colour-last record has interleaved channels");
    return arrays::as_interleaved(data);
}

cv::Mat Image::detection_plane() const {
    if (!is_color()) return data;
    if (colour_axis != ColourAxis::first) throw std::logic_error("stars are searched in records laid out planes first");
    // Planes lie in the order red, green, blue, so index 1 is green.
    return arrays::plane(data, 1);
}

std::optional<double> Image::usable_exposure_time() const {
    constexpr double LONGEST_EXPOSURE_S = 86400;
    // Both ends count: 0 and 86400 are returned, while 90000, NaN and the unknown mark of -1 give
    // nothing.
    if (std::isfinite(exposure_time) && exposure_time >= 0 && exposure_time <= LONGEST_EXPOSURE_S) return exposure_time;
    return std::nullopt;
}

QString Image::to_text() const {
    // Also names records whose processing failed, a wrong colour axis among the causes: it must
    // not throw, so it reads the stated axis without checking it.
    const bool colour = colour_axis != ColourAxis::none;
    const auto sizes = sizes_without_colour(data, colour_axis);
    return QStringLiteral(
               "Image(ID=%1, Color=%2, Exp. t=%3, Needs Debayer=%4, Bayer Pattern=%5, Width=%6, "
               "Height=%7, Data shape=%8, Data type=%9, Origin=%10, Destination=%11)")
        .arg(reinterpret_cast<quintptr>(this))
        .arg(text_of(colour), text_of(exposure_time), text_of(!colour && !bayer_pattern.isEmpty()), bayer_pattern)
        .arg(columns_of(sizes))
        .arg(rows_of(sizes))
        .arg(arrays::shape_text(data), arrays::dtype_name(data), origin_text(), destination.value_or(UNDEFINED_TEXT));
}

QString Image::origin_text() const { return origin.value_or(UNDEFINED_TEXT); }

QString to_trace_text(const Image& image) { return image.to_text(); }

void Image::note_calibration(const QString& step) {
    // Steps are kept in the order noted, and a repeated one is added again: "dark a.fits", then
    // "flat b.fits", gives "dark a.fits; flat b.fits".
    calibration = calibration.isEmpty() ? step : calibration + QStringLiteral("; ") + step;
}

}  // namespace nightloom
