#include "gradient_corrected_demosaic.h"

#include "element_types.h"

#include "model/array_utils.h"
#include "model/statistics.h"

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

// Where the correction is worth its noise: cells whose light stands out from the local sky by
// more than DETAIL_THRESHOLD of its noise, widened by DETAIL_REACH cells so that a star's
// correction is applied over all of it and sums to nothing. Cell light is the sum of the four
// photosites; the local sky, its mean over SKY_CELLS cells around. 255 there, 0 elsewhere.
constexpr double DETAIL_THRESHOLD = 5;
constexpr int DETAIL_REACH = 2;
constexpr int SKY_CELLS = 15;
constexpr double NOISE_SAMPLES = 2e5;

cv::Mat detail_mask(const Quarters& quarters) {
    cv::Mat light = quarters.planes[0] + quarters.planes[1] + quarters.planes[2] + quarters.planes[3];
    cv::Mat sky;
    cv::blur(light, sky, cv::Size(SKY_CELLS, SKY_CELLS));
    light -= sky;
    const int step = std::max(1, static_cast<int>(std::sqrt(light.total() / NOISE_SAMPLES)));
    std::vector<float> deviations;
    for (int i = 0; i < light.rows; i += step)
        for (int j = 0; j < light.cols; j += step) deviations.push_back(std::abs(light.at<float>(i, j)));
    const double noise = MAD_TO_SIGMA * median_of(deviations);
    cv::Mat detail = light > DETAIL_THRESHOLD * noise;
    const int side = 2 * DETAIL_REACH + 1;
    cv::dilate(detail, detail, cv::getStructuringElement(cv::MORPH_RECT, {side, side}));
    return detail;
}

// Without a comparison: a branch on noisy photosites is mispredicted half the time, and keeps the
// loops from being vectorised. Exact for whole photosite values below 2^23: every camera's.
inline float lesser(float a, float b) { return 0.5f * (a + b - std::fabs(a - b)); }
inline float greater(float a, float b) { return 0.5f * (a + b + std::fabs(a - b)); }

// A missing colour of a photosite: the bilinear estimate, the correction that the photosite's
// own colour suggests, and the lowest of the photosites that the bilinear estimate averages.
struct Estimate {
    float base;
    float correction;
    float lowest;
};

// Keeps 0 / 0 out where neither the estimate nor its correction moves.
constexpr float SMALLEST_DIP = 1e-20f;

// The largest share of a negative correction that keeps the estimate at or above the lowest
// photosite of its colour around it: beyond that the correction digs a dark ring beside a star,
// below anything the sensor recorded there.
inline float allowed_share(const Estimate& estimate) {
    const float room = estimate.base - estimate.lowest;  // never negative: a mean is above its least
    return room / greater(greater(room, -estimate.correction), SMALLEST_DIP);
}

// The estimate with the share of its correction that it gets (see CorrectionShares), without a
// branch: a dip's share in the detail, a peak's share of its region and colour.
inline float corrected(const Estimate& estimate, float in_detail, float positive_share) {
    return estimate.base + lesser(estimate.correction, 0.f) * in_detail * allowed_share(estimate) +
           greater(estimate.correction, 0.f) * positive_share;
}

// The two missing colours of a red or blue photosite: green, and the colour of the diagonal
// neighbours.
inline std::array<Estimate, 2> at_red_or_blue(const Neighbours& p, int j) {
    const float x = p.centre[j];
    const float same_colour = p.n2[j] + p.s2[j] + p.w2[j] + p.e2[j];
    return {Estimate{0.25f * (p.n1[j] + p.s1[j] + p.w1[j] + p.e1[j]), (4.f * x - same_colour) * 0.125f,
                     lesser(lesser(p.n1[j], p.s1[j]), lesser(p.w1[j], p.e1[j]))},
            Estimate{0.25f * (p.nw[j] + p.ne[j] + p.sw[j] + p.se[j]), (6.f * x - 1.5f * same_colour) * 0.125f,
                     lesser(lesser(p.nw[j], p.ne[j]), lesser(p.sw[j], p.se[j]))}};
}

// The two missing colours of a green photosite: of its left and right neighbours, and of those
// above and below.
inline std::array<Estimate, 2> at_green(const Neighbours& p, int j) {
    const float x = p.centre[j];
    const float base = 5.f * x - (p.nw[j] + p.ne[j] + p.sw[j] + p.se[j]);
    const float vertical_far = p.n2[j] + p.s2[j];
    const float horizontal_far = p.w2[j] + p.e2[j];
    return {Estimate{0.5f * (p.w1[j] + p.e1[j]), (base - horizontal_far + 0.5f * vertical_far) * 0.125f,
                     lesser(p.w1[j], p.e1[j])},
            Estimate{0.5f * (p.n1[j] + p.s1[j]), (base - vertical_far + 0.5f * horizontal_far) * 0.125f,
                     lesser(p.n1[j], p.s1[j])}};
}

inline std::array<Estimate, 2> estimates_at(bool green, const Neighbours& p, int j) {
    return green ? at_green(p, j) : at_red_or_blue(p, j);
}

// Colour of the photosites of quarter (a, b): 0 red, 1 green, 2 blue.
struct CellColours {
    cv::Point red_site;
    int operator()(int a, int b) const {
        if (a == red_site.y && b == red_site.x) return 0;
        if (a != red_site.y && b != red_site.x) return 2;
        return 1;
    }
    // Where the two estimates of a site go: green's first estimate is of its horizontal
    // neighbours' colour, a red or blue site's is green.
    std::array<int, 2> estimated(int a, int b) const {
        const int own = (*this)(a, b);
        if (own != 1) return {1, 2 - own};
        const int horizontal = (*this)(a, 1 - b);
        return {horizontal, 2 - horizontal};
    }
};

// How much of the correction each estimate gets. Outside the detail, none. Inside, a negative
// correction as much as the photosites of its colour allow (see allowed_share), and the positive
// ones of its region (a star, a knot of nebula) and colour one share, so that the corrections of
// each colour still sum to nothing over the region: the light that the dips no longer take is
// not put on the peaks, and every colour keeps its flux.
class CorrectionShares {
public:
    CorrectionShares(const Quarters& quarters, const CellColours& colours) {
        const cv::Mat detail = detail_mask(quarters);
        cv::Mat boxes, centres;
        const int region_count = cv::connectedComponentsWithStats(detail, _regions, boxes, centres, 8, CV_32S);
        _positive_share.assign(static_cast<std::size_t>(region_count), {1.f, 1.f, 1.f});
        // The filters of the rows and columns that no output comes from read beyond the padding.
        const int margin_cells = MARGIN / 2;
        cv::parallel_for_(cv::Range(1, region_count), [&](const cv::Range& range) {
            for (int r = range.start; r < range.end; ++r) {
                const int* box = boxes.ptr<int>(r);
                const int top = std::max(margin_cells, box[cv::CC_STAT_TOP]);
                const int bottom = std::min(detail.rows - margin_cells, box[cv::CC_STAT_TOP] + box[cv::CC_STAT_HEIGHT]);
                const int left = std::max(margin_cells, box[cv::CC_STAT_LEFT]);
                const int right = std::min(detail.cols - margin_cells, box[cv::CC_STAT_LEFT] + box[cv::CC_STAT_WIDTH]);
                std::array<double, 3> negative{}, positive{};
                for (int i = top; i < bottom; ++i) {
                    const int* region = _regions.ptr<int>(i);
                    for (int a = 0; a < 2; ++a)
                        for (int b = 0; b < 2; ++b) {
                            const Neighbours p(Taps(quarters, a, b, i));
                            const bool green = colours(a, b) == 1;
                            const std::array<int, 2> estimated = colours.estimated(a, b);
                            for (int j = left; j < right; ++j) {
                                if (region[j] != r) continue;
                                const std::array<Estimate, 2> e = estimates_at(green, p, j);
                                for (std::size_t k = 0; k < 2; ++k) {
                                    // A photosite without a value (a float mosaic's NaN) must not
                                    // take the share of its whole region with it.
                                    if (!std::isfinite(e[k].correction) || !std::isfinite(e[k].base)) continue;
                                    const auto colour = static_cast<std::size_t>(estimated[k]);
                                    if (e[k].correction < 0)
                                        negative[colour] += allowed_share(e[k]) * e[k].correction;
                                    else
                                        positive[colour] += e[k].correction;
                                }
                            }
                        }
                }
                for (std::size_t colour = 0; colour < 3; ++colour)
                    if (positive[colour] > 0)
                        _positive_share[static_cast<std::size_t>(r)][colour] =
                            static_cast<float>(std::min(1.0, -negative[colour] / positive[colour]));
            }
        });
    }

    // Along one cell row, for the estimates of one colour: 1 in the detail and 0 outside, and
    // the share of the positive corrections.
    void fill_row(int cell_row, int colour, float* __restrict in_detail, float* __restrict positive) const {
        const int* region = _regions.ptr<int>(cell_row);
        for (int j = 0; j < _regions.cols; ++j) {
            in_detail[j] = region[j] != 0 ? 1.f : 0.f;
            positive[j] = region[j] != 0
                              ? _positive_share[static_cast<std::size_t>(region[j])][static_cast<std::size_t>(colour)]
                              : 0.f;
        }
    }

private:
    cv::Mat _regions;
    std::vector<std::array<float, 3>> _positive_share;
};

// Along quarter columns [first, last), a site's own colour and its two estimates, each with its
// share of the correction (in_detail and positive: per estimate, see CorrectionShares). One
// function per kind of site, with flat arguments, so that the loop is vectorised.
template <bool Green>
void estimate_row(const Taps& taps, int first, int last, const float* in_detail_0, const float* positive_0,
                  const float* in_detail_1, const float* positive_1, float* __restrict own, float* __restrict out_0,
                  float* __restrict out_1) {
    const Neighbours p(taps);
    for (int j = first; j < last; ++j) {
        const std::array<Estimate, 2> e = Green ? at_green(p, j) : at_red_or_blue(p, j);
        own[j] = p.centre[j];
        out_0[j] = corrected(e[0], in_detail_0[j], positive_0[j]);
        out_1[j] = corrected(e[1], in_detail_1[j], positive_1[j]);
    }
}

template <typename T>
cv::Mat demosaic(const cv::Mat& mosaic, cv::Point red_site) {
    const Quarters quarters = quarters_of<T>(mosaic);
    const CellColours colours{red_site};
    const CorrectionShares shares(quarters, colours);
    const int quarter_columns = quarters.planes[0].cols;
    const int cell_columns = (mosaic.cols + 1) / 2;
    const int sizes[] = {3, mosaic.rows, mosaic.cols};
    cv::Mat rgb(3, sizes, CV_32F);
    std::array<cv::Mat, 3> colour_planes{arrays::plane(rgb, 0), arrays::plane(rgb, 1), arrays::plane(rgb, 2)};
    cv::parallel_for_(cv::Range(0, (mosaic.rows + 1) / 2), [&](const cv::Range& cell_rows) {
        // Per site type of the cell, its red, green and blue along one quarter row.
        std::vector<float> buffer(static_cast<std::size_t>(12 * quarter_columns));
        // Per colour, where the correction applies and its positive share (see CorrectionShares).
        std::vector<float> share_rows(static_cast<std::size_t>(6 * quarter_columns));
        const auto in_detail_row = [&](int colour) {
            return share_rows.data() + static_cast<std::ptrdiff_t>(2 * colour * quarter_columns);
        };
        const auto positive_row = [&](int colour) { return in_detail_row(colour) + quarter_columns; };
        const auto colour_row = [&](int a, int b, int colour) {
            return buffer.data() + static_cast<std::ptrdiff_t>((6 * a + 3 * b + colour) * quarter_columns);
        };
        for (int cell_row = cell_rows.start; cell_row < cell_rows.end; ++cell_row) {
            const int i = cell_row + 1;
            for (int colour = 0; colour < 3; ++colour)
                shares.fill_row(i, colour, in_detail_row(colour), positive_row(colour));
            for (int a = 0; a < 2; ++a)
                for (int b = 0; b < 2; ++b) {
                    const Taps taps(quarters, a, b, i);
                    const std::array<int, 2> estimated = colours.estimated(a, b);
                    const auto fill = colours(a, b) == 1 ? estimate_row<true> : estimate_row<false>;
                    fill(taps, 1, cell_columns + 1, in_detail_row(estimated[0]), positive_row(estimated[0]),
                         in_detail_row(estimated[1]), positive_row(estimated[1]), colour_row(a, b, colours(a, b)),
                         colour_row(a, b, estimated[0]), colour_row(a, b, estimated[1]));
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
