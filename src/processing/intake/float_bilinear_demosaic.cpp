#include "float_bilinear_demosaic.h"

#include "model/array_utils.h"

#include <opencv2/core/utility.hpp>

#include <array>

namespace nightloom {

namespace {

// One output row: up, here and down are the padded rows above, at and below it, shifted so
// that index x is the photosite of column x. own_first tells whether the row starts with a
// red or blue site (the row holds that colour and green), else with a green one. own and other
// are the planes of the row's own non-green colour and of the one it lacks.
void interpolate_row(const float* up, const float* here, const float* down, int columns, bool own_first, float* own,
                     float* green, float* other) {
    for (int x = 0; x < columns; ++x) {
        const float orthogonal = 0.25f * (up[x] + down[x] + here[x - 1] + here[x + 1]);
        const float diagonal = 0.25f * (up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1]);
        const float horizontal = 0.5f * (here[x - 1] + here[x + 1]);
        const float vertical = 0.5f * (up[x] + down[x]);
        if (((x & 1) == 0) == own_first) {
            own[x] = here[x];
            green[x] = orthogonal;
            other[x] = diagonal;
        } else {
            own[x] = horizontal;
            green[x] = here[x];
            other[x] = vertical;
        }
    }
}

}  // namespace

cv::Mat demosaic_bilinear_float(const cv::Mat& mosaic, cv::Point red_site) {
    CV_Assert(mosaic.dims == 2 && mosaic.channels() == 1);
    CV_Assert((red_site.x == 0 || red_site.x == 1) && (red_site.y == 0 || red_site.y == 1));
    CV_Assert(mosaic.rows >= 2 && mosaic.cols >= 2);
    cv::Mat photosites;
    mosaic.convertTo(photosites, CV_32F);
    cv::Mat padded;
    cv::copyMakeBorder(photosites, padded, 1, 1, 1, 1, cv::BORDER_REFLECT_101);
    photosites.release();

    const int sizes[] = {3, mosaic.rows, mosaic.cols};
    cv::Mat rgb(3, sizes, CV_32F);
    std::array<cv::Mat, 3> planes{arrays::plane(rgb, 0), arrays::plane(rgb, 1), arrays::plane(rgb, 2)};
    cv::parallel_for_(cv::Range(0, mosaic.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            // Rows of red sites hold red and green, the others blue and green.
            const bool red_row = (y & 1) == red_site.y;
            const int own = red_row ? 0 : 2;
            const bool own_first = red_row ? red_site.x == 0 : red_site.x == 1;
            interpolate_row(padded.ptr<float>(y) + 1, padded.ptr<float>(y + 1) + 1, padded.ptr<float>(y + 2) + 1,
                            mosaic.cols, own_first, planes[static_cast<std::size_t>(own)].ptr<float>(y),
                            planes[1].ptr<float>(y), planes[static_cast<std::size_t>(2 - own)].ptr<float>(y));
        }
    });
    return rgb;
}

}  // namespace nightloom
