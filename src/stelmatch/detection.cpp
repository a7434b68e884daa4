#include "detection.h"

#include "background.h"
#include "finite_median.h"
#include "large_mat.h"

extern "C" {
#include <sep.h>
}

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace stelmatch {

namespace {

// Extractor settings: detection at 3 sigma of the background's noise, of at least 5 connected
// pixels, Source Extractor's usual deblending and cleaning.
// No detection filter: it costs more than the rest of the extraction, only helps faint stars
// (the brightest are all we keep) and would spread hot pixels into objects.
constexpr float DETECTION_SIGMAS = 3.0F;
constexpr int MIN_AREA = 5;
constexpr int DEBLEND_THRESHOLDS = 32;
constexpr double DEBLEND_CONTRAST = 0.005;
constexpr double CLEAN_PARAMETER = 1.0;
// Windowed centroids: sub-pixel positions several times more precise than the isophotal
// barycentres, which the detection threshold cuts unevenly. A refined position further than
// this many window widths from the barycentre (a blend, a neighbour) is not trusted.
constexpr int WINDOW_SUBPIXELS = 11;
constexpr double MAX_WINDOW_SHIFT = 2.0;

// The windowed centroid of object i of the catalog, measured on the background-subtracted
// image, or its barycentre when the refinement fails or wanders off.
cv::Point2d refined_centroid(const sep_image& image, const sep_catalog& catalog, int i) {
    const cv::Point2d barycentre(catalog.x[i], catalog.y[i]);
    // For a Gaussian star the window's width is its own sigma, which the isophotal second
    // moments underestimate only slightly.
    const double sigma = std::max(0.5, std::sqrt(static_cast<double>(catalog.a[i]) * catalog.b[i]));
    cv::Point2d refined;
    int iterations = 0;
    short flag = 0;
    if (sep_windowed(&image, barycentre.x, barycentre.y, sigma, WINDOW_SUBPIXELS, 0, &refined.x,
                     &refined.y, &iterations, &flag) != 0 ||
        !std::isfinite(refined.x) || !std::isfinite(refined.y) ||
        cv::norm(refined - barycentre) > MAX_WINDOW_SHIFT * sigma) {
        return barycentre;
    }
    return refined;
}

struct CatalogDeleter {
    void operator()(sep_catalog* catalog) const { sep_catalog_free(catalog); }
};

}  // namespace

cv::Mat finite_float_copy(const cv::Mat& image) {
    cv::Mat data = large_mat(image.size(), CV_32F);
    image.convertTo(data, CV_32F);
    if (!cv::checkRange(data, true)) {
        // NaN compares false, so this is true only for finite pixels.
        const cv::Mat finite = cv::abs(data) <= FLT_MAX;
        data.setTo(finite_median(data).value_or(0.0), ~finite);
    }
    return data;
}

std::optional<ControlPoints> _find_sources(cv::Mat image, std::size_t max_count) {
    const std::optional<float> noise = subtract_background(image);
    if (!noise) return std::nullopt;

    sep_image sep_data{};
    sep_data.data = image.ptr<float>();
    sep_data.dtype = SEP_TFLOAT;
    sep_data.w = image.cols;
    sep_data.h = image.rows;
    sep_data.noise_type = SEP_NOISE_NONE;
    sep_catalog* raw_catalog = nullptr;
    const int status = sep_extract(&sep_data, DETECTION_SIGMAS * *noise, SEP_THRESH_ABS, MIN_AREA, nullptr, 0, 0,
                                   SEP_FILTER_CONV, DEBLEND_THRESHOLDS, DEBLEND_CONTRAST,
                                   1, CLEAN_PARAMETER, &raw_catalog);
    const std::unique_ptr<sep_catalog, CatalogDeleter> catalog(raw_catalog);
    if (status != 0 || !catalog) return std::nullopt;

    // Stars cut by the frame's edge have their centroids pulled inwards, by a different amount
    // in each frame: they would only bend the fit.
    std::vector<int> order;
    for (int i = 0; i < catalog->nobj; ++i) {
        if (!(catalog->flag[i] & SEP_OBJ_TRUNC)) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return catalog->flux[a] > catalog->flux[b]; });
    order.resize(std::min(order.size(), max_count));
    ControlPoints sources;
    sources.reserve(order.size());
    for (int i : order) sources.push_back(refined_centroid(sep_data, *catalog, i));
    return sources;
}

ControlPoints find_control_points(const cv::Mat& image, Side side) {
    if (image.empty() || image.dims != 2 || image.channels() != 1) throw InputTypeError(side);
    std::optional<ControlPoints> sources =
        _find_sources(finite_float_copy(image), MAX_CONTROL_POINTS);
    if (!sources) throw InputTypeError(side);
    return *std::move(sources);
}

}  // namespace stelmatch
