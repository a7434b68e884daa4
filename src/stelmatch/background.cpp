#include "background.h"

extern "C" {
#include <sep.h>
}

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace stelmatch {

namespace {

constexpr int MESH = 64;
constexpr int FILTER = 3;
// The estimator runs on one core and costs most of a full frame's extraction, so a large
// image is estimated in horizontal bands of whole meshes, in parallel. The mesh grid is the
// same as the whole image's; only the smoothing and the interpolation of the map next to a
// seam see fewer meshes. The band count depends on the image alone, never on the machine.
constexpr int MIN_MESH_ROWS_PER_BAND = 16;
constexpr int MAX_BANDS = 4;

struct BackgroundDeleter {
    void operator()(sep_bkg* background) const { sep_bkg_free(background); }
};

struct Band {
    int first_row = 0;
    int rows = 0;
    std::unique_ptr<sep_bkg, BackgroundDeleter> background;
};

std::vector<Band> bands_of(const cv::Mat& image) {
    const int mesh_rows = (image.rows + MESH - 1) / MESH;
    const int count = std::clamp(mesh_rows / MIN_MESH_ROWS_PER_BAND, 1, MAX_BANDS);
    std::vector<Band> bands(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b) {
        const int first = MESH * (mesh_rows * b / count);
        const int last = std::min(image.rows, MESH * (mesh_rows * (b + 1) / count));
        bands[static_cast<std::size_t>(b)].first_row = first;
        bands[static_cast<std::size_t>(b)].rows = last - first;
    }
    return bands;
}

// The median of the values, the mean of the two middle ones for an even count.
float median_of(std::vector<float> values) {
    const auto upper = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), upper, values.end());
    if (values.size() % 2 == 1) return *upper;
    return (*upper + *std::max_element(values.begin(), upper)) / 2.0F;
}

}  // namespace

std::optional<float> subtract_background(cv::Mat& image) {
    CV_Assert(image.type() == CV_32FC1 && image.isContinuous());
    std::vector<Band> bands = bands_of(image);
    std::atomic<bool> failed{false};
    cv::parallel_for_(cv::Range(0, static_cast<int>(bands.size())), [&](const cv::Range& range) {
        for (int b = range.start; b < range.end; ++b) {
            Band& band = bands[static_cast<std::size_t>(b)];
            sep_image part{};
            part.data = image.ptr<float>(band.first_row);
            part.dtype = SEP_TFLOAT;
            part.w = image.cols;
            part.h = band.rows;
            part.noise_type = SEP_NOISE_NONE;
            sep_bkg* background = nullptr;
            if (sep_background(&part, MESH, MESH, FILTER, FILTER, 0.0, &background) != 0) {
                failed = true;
            }
            band.background.reset(background);
        }
    });
    if (failed) return std::nullopt;

    std::vector<float> mesh_rms;
    for (const Band& band : bands) {
        mesh_rms.insert(mesh_rms.end(), band.background->sigma, band.background->sigma + band.background->n);
    }

    cv::parallel_for_(cv::Range(0, image.rows), [&](const cv::Range& rows) {
        for (int row = rows.start; row < rows.end; ++row) {
            const Band& band =
                *std::find_if(bands.rbegin(), bands.rend(), [row](const Band& b) { return b.first_row <= row; });
            if (sep_bkg_subline(band.background.get(), row - band.first_row, image.ptr<float>(row), SEP_TFLOAT) != 0) {
                failed = true;
            }
        }
    });
    if (failed) return std::nullopt;
    return median_of(std::move(mesh_rms));
}

}  // namespace stelmatch
