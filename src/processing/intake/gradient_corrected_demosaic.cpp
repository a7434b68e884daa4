#include "gradient_corrected_demosaic.h"

#include "element_types.h"

#include "model/array_utils.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace nightloom {

namespace {

// The filters reach two photosites out; the mosaic is mirrored beyond its edges without
// repeating the edge, which keeps every photosite's colour.
constexpr int MARGIN = 2;

// The mosaic cut into its four photosites of each 2x2 cell, as floats: quarter (a, b) holds the
// photosites of row parity a and column parity b. Every filter tap is then a whole row of one
// quarter shifted by a cell or two, so the arithmetic runs over contiguous memory.
struct Quarters {
    std::array<cv::Mat, 4> planes;
    const cv::Mat& at(int a, int b) const { return planes[index(a, b)]; }
    cv::Mat& at(int a, int b) { return planes[index(a, b)]; }
    static std::size_t index(int a, int b) { return 2 * static_cast<std::size_t>(a) + static_cast<std::size_t>(b); }
};

template <typename T>
Quarters quarters_of(const cv::Mat& mosaic) {
    cv::Mat padded;
    cv::copyMakeBorder(mosaic, padded, MARGIN, MARGIN + (mosaic.rows & 1), MARGIN, MARGIN + (mosaic.cols & 1),
                       cv::BORDER_REFLECT_101);
    Quarters quarters;
    for (cv::Mat& plane : quarters.planes) plane.create(padded.rows / 2, padded.cols / 2, CV_32F);
    cv::parallel_for_(cv::Range(0, padded.rows / 2), [&](const cv::Range& rows) {
        for (int i = rows.start; i < rows.end; ++i)
            for (int a = 0; a < 2; ++a) {
                const T* source = padded.ptr<T>(2 * i + a);
                float* even = quarters.at(a, 0).ptr<float>(i);
                float* odd = quarters.at(a, 1).ptr<float>(i);
                for (int j = 0; j < padded.cols / 2; ++j) {
                    even[j] = source[2 * j];
                    odd[j] = source[2 * j + 1];
                }
            }
    });
    return quarters;
}

// The photosites around the sites of quarter (a, b) in quarter row i: tap(dy, dx)[j] is the
// photosite dy rows and dx columns away from the site in quarter column j.
class Taps {
public:
    Taps(const Quarters& quarters, int a, int b, int i) : _quarters(quarters), _a(a), _b(b), _i(i) {}
    const float* operator()(int dy, int dx) const {
        const int y = _a + dy, x = _b + dx;
        const int qa = y & 1, qb = x & 1;
        return _quarters.at(qa, qb).ptr<float>(_i + (y - qa) / 2) + (x - qb) / 2;
    }

private:
    const Quarters& _quarters;
    int _a, _b, _i;
};

// The thirteen photosites that the filters read, by compass direction and distance.
struct Neighbours {
    explicit Neighbours(const Taps& tap)
        : centre(tap(0, 0)),
          n1(tap(-1, 0)),
          s1(tap(1, 0)),
          w1(tap(0, -1)),
          e1(tap(0, 1)),
          n2(tap(-2, 0)),
          s2(tap(2, 0)),
          w2(tap(0, -2)),
          e2(tap(0, 2)),
          nw(tap(-1, -1)),
          ne(tap(-1, 1)),
          sw(tap(1, -1)),
          se(tap(1, 1)) {}
    const float *centre, *n1, *s1, *w1, *e1, *n2, *s2, *w2, *e2, *nw, *ne, *sw, *se;
};

// Where the correction is worth its noise: 1 on cells whose light stands out from the local
// sky by more than DETAIL_THRESHOLD of its noise, widened by DETAIL_REACH cells so that a star's
// correction is applied over all of it and sums to nothing; 0 elsewhere. Cell light is the sum
// of the four photosites; the local sky, its mean over SKY_CELLS cells around.
constexpr double DETAIL_THRESHOLD = 5;
constexpr int DETAIL_REACH = 2;
constexpr int SKY_CELLS = 15;
constexpr double NOISE_SAMPLES = 2e5;
constexpr double MAD_TO_SIGMA = 1.4826;

cv::Mat detail_mask(const Quarters& quarters) {
    cv::Mat light = quarters.planes[0] + quarters.planes[1] + quarters.planes[2] + quarters.planes[3];
    cv::Mat sky;
    cv::blur(light, sky, cv::Size(SKY_CELLS, SKY_CELLS));
    light -= sky;
    const int step = std::max(1, static_cast<int>(std::sqrt(light.total() / NOISE_SAMPLES)));
    std::vector<float> deviations;
    for (int i = 0; i < light.rows; i += step)
        for (int j = 0; j < light.cols; j += step) deviations.push_back(std::abs(light.at<float>(i, j)));
    const auto middle = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() / 2);
    std::nth_element(deviations.begin(), middle, deviations.end());
    const double noise = MAD_TO_SIGMA * *middle;
    cv::Mat detail = light > DETAIL_THRESHOLD * noise;
    const int side = 2 * DETAIL_REACH + 1;
    cv::dilate(detail, detail, cv::getStructuringElement(cv::MORPH_RECT, {side, side}));
    cv::Mat weight;
    detail.convertTo(weight, CV_32F, 1.0 / 255);
    return weight;
}

// At a red or blue photosite: green, and the colour of the diagonal neighbours.
void at_red_or_blue(const Taps& tap, const float* weight, int first, int last, float* __restrict own,
                    float* __restrict green, float* __restrict diagonal_colour) {
    const Neighbours p(tap);
    for (int j = first; j < last; ++j) {
        const float x = p.centre[j];
        const float same_colour = p.n2[j] + p.s2[j] + p.w2[j] + p.e2[j];
        own[j] = x;
        green[j] = 0.25f * (p.n1[j] + p.s1[j] + p.w1[j] + p.e1[j]) + weight[j] * (4.f * x - same_colour) * 0.125f;
        diagonal_colour[j] =
            0.25f * (p.nw[j] + p.ne[j] + p.sw[j] + p.se[j]) + weight[j] * (6.f * x - 1.5f * same_colour) * 0.125f;
    }
}

// At a green photosite: the colour of its left and right neighbours, and of those above and below.
void at_green(const Taps& tap, const float* weight, int first, int last, float* __restrict own,
              float* __restrict horizontal_colour, float* __restrict vertical_colour) {
    const Neighbours p(tap);
    for (int j = first; j < last; ++j) {
        const float x = p.centre[j];
        const float base = 5.f * x - (p.nw[j] + p.ne[j] + p.sw[j] + p.se[j]);
        const float vertical_far = p.n2[j] + p.s2[j];
        const float horizontal_far = p.w2[j] + p.e2[j];
        own[j] = x;
        horizontal_colour[j] =
            0.5f * (p.w1[j] + p.e1[j]) + weight[j] * (base - horizontal_far + 0.5f * vertical_far) * 0.125f;
        vertical_colour[j] =
            0.5f * (p.n1[j] + p.s1[j]) + weight[j] * (base - vertical_far + 0.5f * horizontal_far) * 0.125f;
    }
}

template <typename T>
cv::Mat demosaic(const cv::Mat& mosaic, cv::Point red_site) {
    const Quarters quarters = quarters_of<T>(mosaic);
    const cv::Mat weights = detail_mask(quarters);
    const int quarter_columns = quarters.planes[0].cols;
    const int cell_columns = (mosaic.cols + 1) / 2;
    const int sizes[] = {3, mosaic.rows, mosaic.cols};
    cv::Mat rgb(3, sizes, CV_32F);
    std::array<cv::Mat, 3> colour_planes{arrays::plane(rgb, 0), arrays::plane(rgb, 1), arrays::plane(rgb, 2)};
    const auto colour_of = [red_site](int a, int b) {
        if (a == red_site.y && b == red_site.x) return 0;
        if (a != red_site.y && b != red_site.x) return 2;
        return 1;
    };
    cv::parallel_for_(cv::Range(0, (mosaic.rows + 1) / 2), [&](const cv::Range& cell_rows) {
        // Per site type of the cell, its red, green and blue along one quarter row.
        std::vector<float> buffer(static_cast<std::size_t>(12 * quarter_columns));
        const auto colour_row = [&](int a, int b, int colour) {
            return buffer.data() + static_cast<std::ptrdiff_t>((6 * a + 3 * b + colour) * quarter_columns);
        };
        for (int cell_row = cell_rows.start; cell_row < cell_rows.end; ++cell_row) {
            const int i = cell_row + 1;
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const Taps taps(quarters, a, b, i);
                    const float* weight = weights.ptr<float>(i);
                    const int own = colour_of(a, b);
                    if (own == 1) {
                        const int horizontal = colour_of(a, 1 - b);
                        at_green(taps, weight, 1, cell_columns + 1, colour_row(a, b, 1), colour_row(a, b, horizontal),
                                 colour_row(a, b, 2 - horizontal));
                    } else {
                        at_red_or_blue(taps, weight, 1, cell_columns + 1, colour_row(a, b, own), colour_row(a, b, 1),
                                       colour_row(a, b, 2 - own));
                    }
                }
            for (int a = 0; a < 2 && 2 * cell_row + a < mosaic.rows; ++a) {
                for (int colour = 0; colour < 3; ++colour) {
                    float* out = colour_planes[static_cast<std::size_t>(colour)].ptr<float>(2 * cell_row + a);
                    const float* even = colour_row(a, 0, colour);
                    const float* odd = colour_row(a, 1, colour);
                    int x = 0;
                    for (; x + 1 < mosaic.cols; x += 2) {
                        out[x] = even[x / 2 + 1];
                        out[x + 1] = odd[x / 2 + 1];
                    }
                    if (x < mosaic.cols) out[x] = even[x / 2 + 1];
                }
            }
        }
    });
    return rgb;
}

}  // namespace

cv::Mat demosaic_gradient_corrected(const cv::Mat& mosaic, cv::Point red_site) {
    CV_Assert(mosaic.dims == 2 && mosaic.channels() == 1);
    CV_Assert((red_site.x == 0 || red_site.x == 1) && (red_site.y == 0 || red_site.y == 1));
    CV_Assert(mosaic.rows >= 2 && mosaic.cols >= 2);
    return visit_element_type(mosaic.depth(),
                              [&](auto photosite) { return demosaic<decltype(photosite)>(mosaic, red_site); });
}

}  // namespace nightloom
