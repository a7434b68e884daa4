#include "detection.h"

#include "background.h"
#include "centroid.h"
#include "finite_median.h"
#include "large_mat.h"

#include <opencv2/imgproc.hpp>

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
// pixels, Source Extractor's usual cleaning.
// No detection filter: it costs more than the rest of the extraction, only helps faint stars
// (the brightest are all we keep) and would spread hot pixels into objects.
constexpr float DETECTION_SIGMAS = 3.0F;
constexpr int MIN_AREA = 5;
// On a binned copy a star a few pixels wide covers one or two binned pixels, four or five only
// when bright: the area of a full-resolution search would leave all but the brightest stars out.
// Two still leaves out lone noise peaks above the threshold, far more common than pairs.
constexpr int MIN_BINNED_AREA = 2;
// No deblending: it tried 32 levels within every object, and on a sky with nebulosity it cost
// twice the rest of the extraction while cutting the clouds into knots that crowded stars out of
// the brightest sources (a third of a realistic frame kept too few matches). The rare blended
// pair of stars that is left whole is only one source less: the positions that the
// transformation rests on are measured again star by star in the image itself.
constexpr int DEBLEND_THRESHOLDS = 1;
constexpr double DEBLEND_CONTRAST = 1.0;
constexpr double CLEAN_PARAMETER = 1.0;
// Width, as a multiple of the median object's, beyond which an object is no star to match:
// saturated stars stay within about twice the median.
constexpr double EXTENDED_FACTOR = 4.0;
// Windowed centroids: sub-pixel positions several times more precise than the isophotal
// barycentres, which the detection threshold cuts unevenly. A refined position further than
// this many window widths from the barycentre (a blend, a neighbour) is not trusted.
constexpr int WINDOW_SUBPIXELS = 5;
constexpr double MAX_WINDOW_SHIFT = 2.0;
constexpr double MAX_WINDOW_SIGMA = 3.0;

// The windowed centroid of object i of the catalog, measured on the background-subtracted
// image, or its barycentre when the refinement fails or wanders off.
cv::Point2d refined_centroid(const sep_image& image, const sep_catalog& catalog, int i) {
    const cv::Point2d barycentre(catalog.x[i], catalog.y[i]);
    // For a Gaussian star the window's width is its own sigma, which the isophotal second
    // moments underestimate only slightly.
    const double sigma = std::max(0.5, std::sqrt(static_cast<double>(catalog.a[i]) * catalog.b[i]));
    // A window's cost grows with its area: a cloud of nebulosity is no point to refine.
    if (sigma > MAX_WINDOW_SIGMA) return barycentre;
    cv::Point2d refined;
    int iterations = 0;
    short flag = 0;
    if (sep_windowed(&image, barycentre.x, barycentre.y, sigma, WINDOW_SUBPIXELS, 0, &refined.x, &refined.y,
                     &iterations, &flag) != 0 ||
        !std::isfinite(refined.x) || !std::isfinite(refined.y) ||
        cv::norm(refined - barycentre) > MAX_WINDOW_SHIFT * sigma) {
        return barycentre;
    }
    return refined;
}

struct CatalogDeleter {
    void operator()(sep_catalog* catalog) const { sep_catalog_free(catalog); }
};

// Background estimation and extraction cost grows with the pixel count, and a full frame of a
// large sensor has far more pixels than the brightest stars need to be found (on a sky with
// nebulosity, many times the time budget of a frame). Such a frame is searched on a copy binned
// by the smallest whole factor that brings it under this budget: the brightest stars stand out
// there as well, but only the image itself tells where they are to a fraction of a pixel.
constexpr double DETECTION_PIXEL_BUDGET = 1.0e6;
// Re-measured positions closer than this are one star.
constexpr double SAME_STAR_PX = 1.0;
// Width limits of the window of a star re-measured at full resolution.
constexpr double MIN_CENTROID_WINDOW_PX = 1.0;
constexpr double MAX_CENTROID_WINDOW_PX = 4.0;

int binning_factor(cv::Size size) {
    for (int factor = 1;; ++factor) {
        // Whole blocks only, as binned() makes them.
        const int binned_width = size.width / factor;
        const int binned_height = size.height / factor;
        if (static_cast<double>(binned_width) * binned_height <= DETECTION_PIXEL_BUDGET) return factor;
    }
}

// The mean of each factor by factor block (a last partial row or column of blocks is dropped).
cv::Mat binned(const cv::Mat& image, int factor) {
    const cv::Mat whole_blocks = image(cv::Rect(0, 0, image.cols / factor * factor, image.rows / factor * factor));
    cv::Mat source = whole_blocks;
    const int depth = image.depth();
    if (depth != CV_8U && depth != CV_16U && depth != CV_32F && depth != CV_64F) whole_blocks.convertTo(source, CV_32F);
    cv::Mat result;
    cv::resize(source, result, cv::Size(image.cols / factor, image.rows / factor), 0, 0, cv::INTER_AREA);
    return result;
}

// A binned pixel (u, v) covers full-scale pixels factor·u to factor·u + factor − 1.
cv::Point2d full_scale(const cv::Point2d& binned_position, int factor) {
    return binned_position * factor + cv::Point2d(1, 1) * ((factor - 1) / 2.0);
}

// Clouds of nebulosity outshine most stars but have no point to match, and their barycentres
// move with the noise: on a large, nebulous frame they took most places among the brightest.
// Objects far wider than the median one (most objects are faint stars) are no stars.
double widest_star(const std::vector<Source>& sources) {
    std::vector<double> sizes;
    sizes.reserve(sources.size());
    for (const Source& source : sources) sizes.push_back(source.size);
    return sizes.empty() ? 0.0 : EXTENDED_FACTOR * middle_value(std::move(sizes));
}

// Positions on a binned copy are good to half a binned pixel at best: pixels at full
// resolution, as much as triangles of matching stars may disagree by, while stars a few pixels
// wide are undersampled there. The first count stars are found again in the image itself
// within a binned pixel of where the copy puts them, with a window of the typical star's width.
// One that cannot be (its box crosses the edge, its peak lies beyond the binned pixel, a second
// piece of a star already measured) is left out: an imprecise position would only take the
// place of a good one among the matched stars. Wider objects are left as they are.
void remeasure_brightest(const cv::Mat& image, std::vector<Source>& sources, std::size_t count) {
    const double widest = widest_star(sources);
    std::vector<Source> stars;
    for (const Source& source : sources)
        if (source.size <= widest) stars.push_back(source);
    const double sigma = centroid_window_sigma(typical_star_width(stars));
    std::vector<Source> kept;
    kept.reserve(sources.size());
    std::size_t measured = 0;
    for (Source& source : sources) {
        if (measured < count && source.size <= widest) {
            const std::optional<cv::Point2d> position =
                recentre(image, source.position, position_search_radius(image.size()), sigma);
            if (!position || std::any_of(kept.begin(), kept.end(), [&](const Source& other) {
                    return cv::norm(other.position - *position) < SAME_STAR_PX;
                }))
                continue;
            source.position = *position;
            ++measured;
        }
        kept.push_back(source);
    }
    sources = std::move(kept);
}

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

std::optional<std::vector<Source>> _detect_sources(const cv::Mat& image, std::size_t refined_count) {
    const int factor = binning_factor(image.size());
    cv::Mat data = finite_float_copy(factor == 1 ? image : binned(image, factor));
    const std::optional<float> noise = subtract_background(data);
    if (!noise) return std::nullopt;

    sep_image sep_data{};
    sep_data.data = data.ptr<float>();
    sep_data.dtype = SEP_TFLOAT;
    sep_data.w = data.cols;
    sep_data.h = data.rows;
    sep_data.noise_type = SEP_NOISE_NONE;
    sep_catalog* raw_catalog = nullptr;
    const int status = sep_extract(&sep_data, DETECTION_SIGMAS * *noise, SEP_THRESH_ABS,
                                   factor == 1 ? MIN_AREA : MIN_BINNED_AREA, nullptr, 0, 0, SEP_FILTER_CONV,
                                   DEBLEND_THRESHOLDS, DEBLEND_CONTRAST, 1, CLEAN_PARAMETER, &raw_catalog);
    const std::unique_ptr<sep_catalog, CatalogDeleter> catalog(raw_catalog);
    if (status != 0 || !catalog) return std::nullopt;

    // Stars cut by the frame's edge have their centroids pulled inwards, by a different amount
    // in each frame: they would only bend the fit.
    std::vector<int> order;
    for (int i = 0; i < catalog->nobj; ++i) {
        if (!(catalog->flag[i] & SEP_OBJ_TRUNC)) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return catalog->flux[a] > catalog->flux[b]; });
    std::vector<Source> sources;
    sources.reserve(order.size());
    for (int i : order) {
        // Windowed centroids cost most of an extraction when nebulosity yields thousands of
        // objects: only the brightest, the ones that are matched, get them. On a binned copy
        // the stars are too few pixels wide for one: they are measured in the image itself.
        const cv::Point2d position = factor == 1 && sources.size() < refined_count
                                         ? refined_centroid(sep_data, *catalog, i)
                                         : cv::Point2d(catalog->x[i], catalog->y[i]);
        sources.push_back({full_scale(position, factor), catalog->flux[i],
                           factor * std::sqrt(static_cast<double>(catalog->a[i]) * catalog->b[i])});
    }
    if (factor > 1) remeasure_brightest(image, sources, refined_count);
    return sources;
}

double typical_star_width(const std::vector<Source>& sources) {
    if (sources.empty()) return 0.0;
    std::vector<double> widths;
    for (std::size_t i = 0; i < std::min(sources.size(), static_cast<std::size_t>(MAX_CONTROL_POINTS)); ++i) {
        widths.push_back(sources[i].size);
    }
    return middle_value(std::move(widths));
}

double centroid_window_sigma(double typical_width) {
    return std::clamp(typical_width, MIN_CENTROID_WINDOW_PX, MAX_CENTROID_WINDOW_PX);
}

// A binned position is within half a binned pixel of the star's centre, the peak within half a
// pixel of that.
int position_search_radius(cv::Size size) { return binning_factor(size) + 1; }

ControlPoints find_control_points(const cv::Mat& image, Side side) {
    if (image.empty() || image.dims != 2 || image.channels() != 1) throw InputTypeError(side);
    const std::optional<std::vector<Source>> sources = _detect_sources(image, MAX_CONTROL_POINTS);
    if (!sources) throw InputTypeError(side);
    const double widest = widest_star(*sources);
    ControlPoints points;
    for (const Source& source : *sources) {
        if (points.size() == static_cast<std::size_t>(MAX_CONTROL_POINTS)) break;
        if (source.size <= widest) points.push_back(source.position);
    }
    return points;
}

}  // namespace stelmatch
