#include "background_model.h"

#include "model/statistics.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace nightloom {

namespace {

// A binned copy about this wide keeps a few hundred pixels per grid cell: enough for robust
// medians, and small enough that masking and fitting cost little beside the full-size pass.
constexpr int BINNED_LONG_SIDE = 320;
constexpr int CELLS_ON_LONG_SIDE = 24;
constexpr int MIN_CELL_SIDE = 8;
// A cell mostly covered by stars or an object says little about the sky beneath.
constexpr double MIN_CELL_COVERAGE = 0.4;
// Binned pixels this far above the fitted sky belong to stars or objects. Nothing is masked
// below it: while an object still lifts the surface, the true sky lies there.
constexpr double MASK_HIGH_SIGMAS = 2.5;
constexpr int MASK_PASSES = 3;
// Every third binned pixel across and down: some ten thousand values per plane, plenty for the
// noise's spread, and a ninth of the work of reading them all.
constexpr int NOISE_SAMPLE_STEP = 3;
// Faint extended light (the outskirts of a nebula or a galaxy) hides in the noise of single
// binned pixels but not in their local mean: the residual is also read averaged over this many
// binned pixels across, against its own, lower noise.
constexpr int EXTENDED_LIGHT_BOX = 15;
// Stricter than for single pixels: each detection is grown by the box, noise peaks included.
constexpr double EXTENDED_LIGHT_SIGMAS = 4.0;
constexpr double CELL_REJECTION_SIGMAS = 2.5;
// In units of the spread of the kept cells about the surface.
constexpr double MISFIT_SIGMAS = 3.0;
constexpr int CELL_REJECTION_ROUNDS = 4;

struct Term {
    int x_power;
    int y_power;
};

// Made once per degree: the sky is evaluated term by term for every sample and binned row.
const std::vector<Term>& polynomial_terms(int degree) {
    static const auto all_terms = [] {
        std::array<std::vector<Term>, BACKGROUND_MAX_DEGREE + 1> by_degree;
        for (int d = 0; d <= BACKGROUND_MAX_DEGREE; ++d)
            for (int i = 0; i <= d; ++i)
                for (int j = 0; j <= d - i; ++j) by_degree[d].push_back({i, j});
        return by_degree;
    }();
    return all_terms[degree];
}

double normalised(double position, int size) { return size > 1 ? 2 * position / (size - 1) - 1 : 0; }

// The powers of a point's coordinates up to the degree, each taken once rather than once per
// term: the fit evaluates them for every cell, round after round.
struct Powers {
    double x[BACKGROUND_MAX_DEGREE + 1];
    double y[BACKGROUND_MAX_DEGREE + 1];

    Powers(double x_value, double y_value, int degree) {
        for (int i = 0; i <= degree; ++i) {
            x[i] = std::pow(x_value, i);
            y[i] = std::pow(y_value, i);
        }
    }
};

// Median and Gaussian-equivalent deviation from the median absolute deviation.
std::pair<double, double> median_and_sigma(std::vector<float>& values, std::vector<float>& scratch) {
    const double median = median_of(values);
    scratch.assign(values.begin(), values.end());
    return {median, sigma_from_deviations(scratch, median)};
}

// Of values in ascending order, the deviation from their median of the given rank: those
// below the middle and those from it on form two ascending runs
// of deviations, and the rank splits between the runs where neither run's last taken deviation
// exceeds the other's first left.
double deviation_of_rank(const std::vector<float>& sorted, double median, std::size_t rank) {
    const auto deviation = [median](float v) { return static_cast<float>(std::abs(v - median)); };
    const std::ptrdiff_t middle = static_cast<std::ptrdiff_t>(sorted.size() / 2);
    const std::ptrdiff_t below_count = middle;
    const std::ptrdiff_t above_count = static_cast<std::ptrdiff_t>(sorted.size()) - middle;
    const auto below = [&](std::ptrdiff_t i) { return deviation(sorted[middle - 1 - i]); };
    const auto above = [&](std::ptrdiff_t j) { return deviation(sorted[middle + j]); };
    const std::ptrdiff_t taken = static_cast<std::ptrdiff_t>(rank) + 1;
    std::ptrdiff_t low = std::max<std::ptrdiff_t>(0, taken - above_count);
    std::ptrdiff_t high = std::min(taken, below_count);
    while (true) {
        const std::ptrdiff_t i = (low + high) / 2;
        const std::ptrdiff_t j = taken - i;
        if (i < below_count && j > 0 && above(j - 1) > below(i))
            low = i + 1;
        else if (i > 0 && j < above_count && below(i - 1) > above(j))
            high = i - 1;
        else
            return std::max(i > 0 ? below(i - 1) : 0.f, j > 0 ? above(j - 1) : 0.f);
    }
}

// Median after rejecting, a few times over, values far from it; the high side more strictly,
// since what spoils a sky sample is mostly light that is not sky. The spread is read once,
// before any rejection: read again on what is left, it would shrink round after round.
// The values come in ascending order, so what each round keeps is a run of them and every
// median is read off at the run's middle instead of selected anew.
double clipped_median(const std::vector<float>& sorted) {
    if (sorted.empty()) return 0;
    auto first = sorted.begin();
    auto last = sorted.end();
    double median = median_of_sorted(sorted);
    const std::size_t n = sorted.size();
    const double sigma =
        MAD_TO_SIGMA * (deviation_of_rank(sorted, median, (n - 1) / 2) + deviation_of_rank(sorted, median, n / 2)) / 2;
    if (sigma <= 0) return median;
    for (int round = 0; round < 3; ++round) {
        const double low = median - 3 * sigma;
        const double high = median + 2.5 * sigma;
        const auto kept_first = std::partition_point(first, last, [low](float v) { return v < low; });
        const auto kept_last = std::partition_point(kept_first, last, [high](float v) { return !(v > high); });
        if (kept_last - kept_first == last - first || kept_first == kept_last) break;
        first = kept_first;
        last = kept_last;
        median = median_of_sorted({first, last});
    }
    return median;
}

struct BinnedPlanes {
    std::vector<cv::Mat> planes;
    int factor = 1;
};

// The means of consecutive bins of a row's column sums, each summed in the order of its columns.
template <int Bins>
void sum_bins(const float* sums, int factor, float scale, float* binned) {
    float bin_sums[Bins] = {};
    for (int k = 0; k < factor; ++k)
        for (int i = 0; i < Bins; ++i) bin_sums[i] += sums[i * factor + k];
    for (int i = 0; i < Bins; ++i) binned[i] = bin_sums[i] * scale;
}

// One binned row: the mean of a bin's pixels over the rows read, summed row by row into a
// full-width line so that every pixel is read once, in memory order.
void bin_row(const cv::Mat& plane, int top, int factor, int row_step, std::vector<float>& line, float* binned,
             int count) {
    const int width = count * factor;
    line.assign(width, 0.f);
    float* sums = line.data();
    int rows_read = 0;
    for (int r = top; r < top + factor; r += row_step, ++rows_read) {
        const float* values = plane.ptr<float>(r);
        int c = 0;
#if CV_SIMD
        for (; c + cv::v_float32::nlanes <= width; c += cv::v_float32::nlanes)
            cv::v_store(sums + c, cv::vx_load(sums + c) + cv::vx_load(values + c));
#endif
        for (; c < width; ++c) sums[c] += values[c];
    }
    const float scale = 1.f / static_cast<float>(rows_read * factor);
    // Eight bins side by side: a bin's sum is a chain of additions, each waiting on the last.
    int c = 0;
    for (; c + 8 <= count; c += 8)
        sum_bins<8>(line.data() + static_cast<std::ptrdiff_t>(c) * factor, factor, scale, binned + c);
    for (; c < count; ++c)
        sum_bins<1>(line.data() + static_cast<std::ptrdiff_t>(c) * factor, factor, scale, binned + c);
}

BinnedPlanes bin(const std::vector<cv::Mat>& planes) {
    BinnedPlanes binned;
    const int rows = planes[0].rows;
    const int cols = planes[0].cols;
    binned.factor = std::max(1, std::max(rows, cols) / BINNED_LONG_SIDE);
    const int b = binned.factor;
    if (b == 1) {
        binned.planes = planes;
        return binned;
    }
    // Some four rows of a large bin are enough for the sky's level: the cell medians over
    // hundreds of bins average the noise down anyway, and reading the stack is the binning's cost.
    const int row_step = std::max(1, b / 4);
    const int binned_rows = rows / b;
    const int binned_cols = cols / b;
    for (std::size_t p = 0; p < planes.size(); ++p) binned.planes.emplace_back(binned_rows, binned_cols, CV_32F);
    const int plane_count = static_cast<int>(planes.size());
    // Reading the stack is most of the binning's work, and its rows are independent.
    cv::parallel_for_(cv::Range(0, plane_count * binned_rows), [&](const cv::Range& range) {
        std::vector<float> line;
        for (int index = range.start; index < range.end; ++index) {
            const int p = index / binned_rows;
            const int r = index % binned_rows;
            bin_row(planes[p], r * b, b, row_step, line, binned.planes[p].ptr<float>(r), binned_cols);
        }
    });
    return binned;
}

struct SkySample {
    double row = 0;  // full-size pixel coordinates of the cell's used pixels' centroid
    double col = 0;
    std::vector<double> levels;  // per plane
};

// The sky samples of every grid cell (none where too little sky is left), with the mask they
// were taken under: a later pass reuses the cells whose mask it did not change.
struct CellSamples {
    std::vector<std::optional<SkySample>> cells;
    cv::Mat mask;

    std::vector<SkySample> samples() const {
        std::vector<SkySample> taken;
        for (const std::optional<SkySample>& cell : cells)
            if (cell) taken.push_back(*cell);
        return taken;
    }
};

bool same_mask(const cv::Mat& mask, const cv::Mat& previous, const cv::Rect& cell) {
    if (previous.empty()) return false;
    for (int r = cell.y; r < cell.y + cell.height; ++r)
        if (std::memcmp(mask.ptr<uchar>(r) + cell.x, previous.ptr<uchar>(r) + cell.x, cell.width) != 0) return false;
    return true;
}

// The grid of cells the sky is sampled on, over the binned copy.
struct CellGrid {
    int rows = 0;  // the binned copy's size
    int cols = 0;
    int side = 0;
    int cell_rows = 0;
    int cell_cols = 0;

    CellGrid(int binned_rows, int binned_cols)
        : rows(binned_rows),
          cols(binned_cols),
          side(std::max(MIN_CELL_SIDE, (std::max(rows, cols) + CELLS_ON_LONG_SIDE - 1) / CELLS_ON_LONG_SIDE)) {
        // Cells whose last row or column would hold less than half a cell are left out.
        cell_rows = rows >= side / 2 ? (rows - side / 2) / side + 1 : 0;
        cell_cols = cols >= side / 2 ? (cols - side / 2) / side + 1 : 0;
    }
    std::size_t count() const { return static_cast<std::size_t>(cell_rows) * cell_cols; }
    cv::Rect cell(int cell_row, int cell_col) const {
        const int top = cell_row * side;
        const int left = cell_col * side;
        return {left, top, std::min(cols, left + side) - left, std::min(rows, top + side) - top};
    }
};

// Sorts a cell's pixels by their ordered value bits, byte by byte: a cell holds a few hundred,
// too few and too alike for a comparison sort to keep its branches predictable.
void sort_by_value(std::vector<std::uint32_t>& keys, std::vector<std::uint16_t>& offsets,
                   std::vector<std::uint32_t>& key_scratch, std::vector<std::uint16_t>& offset_scratch) {
    const std::size_t count = keys.size();
    key_scratch.resize(count);
    offset_scratch.resize(count);
    // Every byte's counts in one reading of the keys.
    std::array<std::array<std::uint32_t, 256>, 4> starts{};
    for (const std::uint32_t key : keys)
        for (int b = 0; b < 4; ++b) ++starts[b][(key >> (8 * b)) & 0xff];
    for (int b = 0; b < 4 && count > 1; ++b) {
        const int shift = 8 * b;
        // Sky levels share their high bytes: most of those passes would only copy.
        if (starts[b][(keys[0] >> shift) & 0xff] == count) continue;
        std::uint32_t start = 0;
        for (std::uint32_t& bucket : starts[b]) start += std::exchange(bucket, start);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t place = starts[b][(keys[k] >> shift) & 0xff]++;
            key_scratch[place] = keys[k];
            offset_scratch[place] = offsets[k];
        }
        keys.swap(key_scratch);
        offsets.swap(offset_scratch);
    }
}

// Every cell's binned pixels of every plane in ascending order, with where each lies in the
// cell. Sorted once, they give each mask pass its medians by a scan of the pixels left unmasked,
// where selecting them anew, pass after pass and round after round, was most of the fit's work.
struct SortedCells {
    CellGrid grid;
    int planes = 0;
    // Indexed by cell * planes + plane; offsets count row by row within the cell (a binned copy
    // is less than 640 pixels across, its cells less than 30).
    std::vector<std::vector<float>> values;
    std::vector<std::vector<std::uint16_t>> offsets;

    explicit SortedCells(const BinnedPlanes& binned)
        : grid(binned.planes[0].rows, binned.planes[0].cols), planes(static_cast<int>(binned.planes.size())) {
        values.resize(grid.count() * planes);
        offsets.resize(values.size());
        cv::parallel_for_(cv::Range(0, grid.cell_rows), [&](const cv::Range& range) {
            std::vector<std::uint32_t> keys, key_scratch;
            std::vector<std::uint16_t> cell_offsets, offset_scratch;
            for (int cell_row = range.start; cell_row < range.end; ++cell_row)
                for (int cell_col = 0; cell_col < grid.cell_cols; ++cell_col) {
                    const cv::Rect cell = grid.cell(cell_row, cell_col);
                    for (int p = 0; p < planes; ++p) {
                        keys.clear();
                        cell_offsets.clear();
                        for (int r = 0; r < cell.height; ++r) {
                            const float* row = binned.planes[p].ptr<float>(cell.y + r) + cell.x;
                            for (int c = 0; c < cell.width; ++c) {
                                keys.push_back(ordered_bits(row[c]));
                                cell_offsets.push_back(static_cast<std::uint16_t>(r * cell.width + c));
                            }
                        }
                        sort_by_value(keys, cell_offsets, key_scratch, offset_scratch);
                        const std::size_t slot =
                            (static_cast<std::size_t>(cell_row) * grid.cell_cols + cell_col) * planes + p;
                        values[slot].resize(keys.size());
                        std::transform(keys.begin(), keys.end(), values[slot].begin(), from_ordered_bits);
                        offsets[slot] = cell_offsets;
                    }
                }
        });
    }
};

CellSamples sample_cells(const SortedCells& sorted, double factor, const cv::Mat& mask, const CellSamples& previous) {
    const CellGrid& grid = sorted.grid;
    CellSamples sampled;
    sampled.mask = mask.clone();
    sampled.cells.resize(grid.count());
    // Rows of cells in parallel, each into its own slot so that the samples keep their order
    // whatever the threads.
    cv::parallel_for_(cv::Range(0, grid.cell_rows), [&](const cv::Range& range) {
        std::vector<uchar> cell_mask;
        std::vector<float> unmasked;
        for (int cell_row = range.start; cell_row < range.end; ++cell_row) {
            for (int cell_col = 0; cell_col < grid.cell_cols; ++cell_col) {
                const cv::Rect cell = grid.cell(cell_row, cell_col);
                const std::size_t slot = static_cast<std::size_t>(cell_row) * grid.cell_cols + cell_col;
                if (same_mask(mask, previous.mask, cell)) {
                    sampled.cells[slot] = previous.cells[slot];
                    continue;
                }
                cell_mask.resize(cell.area());
                double row_sum = 0, col_sum = 0;
                int used = 0;
                for (int r = cell.y; r < cell.y + cell.height; ++r) {
                    const uchar* masked = mask.ptr<uchar>(r);
                    for (int c = cell.x; c < cell.x + cell.width; ++c) {
                        cell_mask[(r - cell.y) * cell.width + (c - cell.x)] = masked[c];
                        if (masked[c]) continue;
                        row_sum += r;
                        col_sum += c;
                        ++used;
                    }
                }
                if (used < MIN_CELL_COVERAGE * cell.area()) continue;
                SkySample sample;
                sample.row = (row_sum / used + 0.5) * factor - 0.5;
                sample.col = (col_sum / used + 0.5) * factor - 0.5;
                sample.levels.reserve(static_cast<std::size_t>(sorted.planes));
                for (int p = 0; p < sorted.planes; ++p) {
                    const std::vector<float>& values = sorted.values[slot * sorted.planes + p];
                    const std::vector<std::uint16_t>& offsets = sorted.offsets[slot * sorted.planes + p];
                    // Without a branch: which pixels are masked follows no pattern.
                    unmasked.resize(values.size());
                    std::size_t kept = 0;
                    for (std::size_t k = 0; k < values.size(); ++k) {
                        unmasked[kept] = values[k];
                        kept += cell_mask[offsets[k]] == 0;
                    }
                    unmasked.resize(kept);
                    sample.levels.push_back(clipped_median(unmasked));
                }
                sampled.cells[slot] = std::move(sample);
            }
        }
    });
    return sampled;
}

// Least squares over the samples, dropping cells whose level stands above the surface (an
// object larger than the mask caught, a satellite trail).
std::vector<std::vector<double>> fit_surface(std::vector<SkySample>& samples, int degree, int rows, int cols) {
    const std::vector<Term>& terms = polynomial_terms(degree);
    const int t = static_cast<int>(terms.size());
    const int planes = static_cast<int>(samples.front().levels.size());
    Eigen::MatrixXd solution;
    for (int round = 0; round <= CELL_REJECTION_ROUNDS; ++round) {
        const int n = static_cast<int>(samples.size());
        if (n < 2 * t) return {};
        Eigen::MatrixXd design(n, t);
        Eigen::MatrixXd levels(n, planes);
        for (int s = 0; s < n; ++s) {
            const double x = normalised(samples[s].col, cols);
            const double y = normalised(samples[s].row, rows);
            const Powers powers(x, y, degree);
            for (int k = 0; k < t; ++k) design(s, k) = powers.x[terms[k].x_power] * powers.y[terms[k].y_power];
            for (int p = 0; p < planes; ++p) levels(s, p) = samples[s].levels[p];
        }
        solution = design.colPivHouseholderQr().solve(levels);
        if (round == CELL_REJECTION_ROUNDS) break;
        const Eigen::MatrixXd residuals = design * solution - levels;
        std::vector<double> limits(planes);
        std::vector<float> column(n), scratch;
        for (int p = 0; p < planes; ++p) {
            for (int s = 0; s < n; ++s) column[s] = static_cast<float>(residuals(s, p));
            limits[p] = CELL_REJECTION_SIGMAS * median_and_sigma(column, scratch).second;
        }
        std::vector<SkySample> kept;
        for (int s = 0; s < n; ++s) {
            bool fits = true;
            for (int p = 0; p < planes; ++p) fits = fits && -residuals(s, p) <= limits[p];
            if (fits) kept.push_back(std::move(samples[s]));
        }
        const bool none_dropped = kept.size() == samples.size();
        samples = std::move(kept);
        if (none_dropped) break;
    }
    std::vector<std::vector<double>> coefficients(planes, std::vector<double>(t));
    for (int p = 0; p < planes; ++p)
        for (int k = 0; k < t; ++k) coefficients[p][k] = solution(k, p);
    return coefficients;
}

// Normalised coordinates of the columns of a row of the given pixel pitch (full size: pitch 1;
// binned: the bin size).
std::vector<float> column_positions(int count, double pitch, int cols) {
    std::vector<float> positions(count);
    for (int c = 0; c < count; ++c) positions[c] = static_cast<float>(normalised((c + 0.5) * pitch - 0.5, cols));
    return positions;
}

// The polynomial of x that one row of the surface is: its coefficients for x^0 … x^degree, on
// the stack, since every row of the stack makes one.
struct RowPolynomial {
    int degree = 0;
    double coefficients[BACKGROUND_MAX_DEGREE + 1] = {};
};

RowPolynomial row_polynomial(const std::vector<double>& coefficients, int degree, double y) {
    const std::vector<Term>& terms = polynomial_terms(degree);
    RowPolynomial polynomial{degree};
    for (std::size_t k = 0; k < terms.size(); ++k)
        polynomial.coefficients[terms[k].x_power] += coefficients[k] * std::pow(y, terms[k].y_power);
    return polynomial;
}

// out[c] = in[c] - (surface along the row at x[c] - offset), in one pass: the whole stack goes
// through here, so memory, not arithmetic, should bound it. Pixels at exactly 0, where an
// aligned frame left no data, stay 0. Streaming writes bypass the cache: a full-size result is
// far larger than any cache, and reading its lines in before overwriting them would cost a
// third of the pass.
template <bool Streaming>
void remove_row_sky(const RowPolynomial& polynomial, double offset, const float* x, const float* in, float* out,
                    int count) {
    const int highest = polynomial.degree;
    float factors[BACKGROUND_MAX_DEGREE + 1];
    for (int i = 0; i <= highest; ++i) factors[i] = static_cast<float>(polynomial.coefficients[i]);
    factors[0] = static_cast<float>(polynomial.coefficients[0] - offset);
    const auto scalar = [&](int c) {
        float sky = factors[highest];
        for (int i = highest - 1; i >= 0; --i) sky = sky * x[c] + factors[i];
        out[c] = in[c] == 0.f ? 0.f : in[c] - sky;
    };
    int c = 0;
#if CV_SIMD
    constexpr int lanes = cv::v_float32::nlanes;
    if constexpr (Streaming)
        for (; c < count && reinterpret_cast<std::uintptr_t>(out + c) % (lanes * sizeof(float)) != 0; ++c) scalar(c);
    const cv::v_float32 zero = cv::vx_setzero_f32();
    for (; c + lanes <= count; c += lanes) {
        const cv::v_float32 position = cv::vx_load(x + c);
        cv::v_float32 sky = cv::vx_setall_f32(factors[highest]);
        for (int i = highest - 1; i >= 0; --i) sky = cv::v_muladd(sky, position, cv::vx_setall_f32(factors[i]));
        const cv::v_float32 value = cv::vx_load(in + c);
        const cv::v_float32 result = cv::v_select(value == zero, zero, value - sky);
        if constexpr (Streaming)
            cv::v_store_aligned_nocache(out + c, result);
        else
            cv::v_store(out + c, result);
    }
#endif
    for (; c < count; ++c) scalar(c);
}

// Binned pixels that are not sky: far above or below the current surface in any plane (in
// units of each plane's own noise), not finite, and the pixels around them.
cv::Mat mask_non_sky(const BinnedPlanes& binned, const BackgroundModel& model, const std::vector<double>& misfits) {
    const int rows = binned.planes[0].rows;
    const int cols = binned.planes[0].cols;
    const std::vector<float> x = column_positions(cols, binned.factor, model.cols);
    const int plane_count = static_cast<int>(binned.planes.size());
    std::vector<cv::Mat> residuals(plane_count);
    std::vector<double> sigmas(plane_count);
    cv::parallel_for_(cv::Range(0, plane_count), [&](const cv::Range& range) {
        std::vector<float> sample, scratch;
        for (int p = range.start; p < range.end; ++p) {
            cv::Mat residual(rows, cols, CV_32F);
            for (int r = 0; r < rows; ++r) {
                const double y = normalised((r + 0.5) * binned.factor - 0.5, model.rows);
                remove_row_sky<false>(row_polynomial(model.coefficients[p], model.degree, y), 0, x.data(),
                                      binned.planes[p].ptr<float>(r), residual.ptr<float>(r), cols);
            }
            // The noise of the sky alone (empty borders are no sky), read on a sparser grid.
            sample.clear();
            for (int r = 0; r < rows; r += NOISE_SAMPLE_STEP) {
                const float* values = residual.ptr<float>(r);
                const float* in = binned.planes[p].ptr<float>(r);
                for (int c = 0; c < cols; c += NOISE_SAMPLE_STEP)
                    if (std::isfinite(values[c]) && in[c] != 0.f) sample.push_back(values[c]);
            }
            sigmas[p] = median_and_sigma(sample, scratch).second;
            residuals[p] = residual;
        }
    });
    cv::Mat mask(rows, cols, CV_8U, cv::Scalar(0));
    cv::Mat extended(rows, cols, CV_8U, cv::Scalar(0));
    // Nothing within the surface's own misfit of it counts as light: where the sky is not the
    // polynomial, that misfit would otherwise be masked as nebulosity, region after region,
    // until too few cells are left to hold the surface.
    const auto mark_into = [&](cv::Mat& mask, const cv::Mat& residual, double threshold, double misfit) {
        const float high = static_cast<float>(std::max(threshold, MISFIT_SIGMAS * misfit));
        for (int r = 0; r < rows; ++r) {
            const float* values = residual.ptr<float>(r);
            uchar* masked = mask.ptr<uchar>(r);
            int c = 0;
#if CV_SIMD
            // Which pixels stand out follows no pattern: a branch per pixel would mostly miss.
            constexpr int lanes = cv::v_float32::nlanes;
            const cv::v_float32 limit = cv::vx_setall_f32(high);
            const cv::v_uint8 one = cv::vx_setall_u8(1);
            for (; c + 4 * lanes <= cols; c += 4 * lanes) {
                const auto within = [&](int k) {
                    return cv::v_reinterpret_as_u32(cv::vx_load(values + c + k * lanes) <= limit);
                };
                const cv::v_uint8 kept = cv::v_pack_b(within(0), within(1), within(2), within(3));
                cv::v_store(masked + c, cv::vx_load(masked + c) | (~kept & one));
            }
#endif
            for (; c < cols; ++c)
                if (!(values[c] <= high)) masked[c] = 1;
        }
    };
    for (std::size_t p = 0; p < residuals.size(); ++p)
        mark_into(mask, residuals[p], MASK_HIGH_SIGMAS * sigmas[p], misfits[p]);
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_RECT, {3, 3}));
    // The local mean is taken over the sky left unmasked, so that stars do not spread into it.
    cv::Mat sky_weight;
    mask.convertTo(sky_weight, CV_32F, -1, 1);
    const cv::Size box(EXTENDED_LIGHT_BOX, EXTENDED_LIGHT_BOX);
    // The box means are the costliest part of the mask: each plane's, and the weights', at once.
    std::vector<cv::Mat> local_means(plane_count);
    cv::Mat weight_sum;
    cv::parallel_for_(cv::Range(0, plane_count + 1), [&](const cv::Range& range) {
        for (int p = range.start; p < range.end; ++p) {
            if (p == plane_count) {
                cv::blur(sky_weight, weight_sum, box, {-1, -1}, cv::BORDER_REFLECT);
                continue;
            }
            cv::Mat weighted = residuals[p].mul(sky_weight);
            cv::patchNaNs(weighted, 0);
            cv::blur(weighted, local_means[p], box, {-1, -1}, cv::BORDER_REFLECT);
        }
    });
    const cv::Mat weight_floor = cv::max(weight_sum, 1e-3);
    for (int p = 0; p < plane_count; ++p) {
        cv::divide(local_means[p], weight_floor, local_means[p]);
        // Averaging lowers the noise by the box's side when pixels are independent.
        mark_into(extended, local_means[p], EXTENDED_LIGHT_SIGMAS * sigmas[p] / EXTENDED_LIGHT_BOX, misfits[p]);
    }
    // The faint outskirts of an object go on beyond where its local mean stands out.
    cv::dilate(extended, extended,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, {EXTENDED_LIGHT_BOX, EXTENDED_LIGHT_BOX}));
    mask |= extended;
    return mask;
}

// Bins that hold no sky: not finite, or at exactly 0 where the alignment left no data.
cv::Mat no_data_mask(const BinnedPlanes& binned) {
    cv::Mat mask(binned.planes[0].size(), CV_8U, cv::Scalar(0));
    for (const cv::Mat& plane : binned.planes)
        for (int r = 0; r < plane.rows; ++r) {
            const float* values = plane.ptr<float>(r);
            uchar* masked = mask.ptr<uchar>(r);
            for (int c = 0; c < plane.cols; ++c)
                if (!std::isfinite(values[c]) || values[c] == 0.f) masked[c] = 1;
        }
    return mask;
}

// Per plane, the spread of the samples about the surface: their noise, and where the sky is no
// polynomial of the model's degree, the model's misfit.
std::vector<double> misfit_of(const std::vector<SkySample>& samples, const BackgroundModel& model) {
    std::vector<double> misfits;
    std::vector<float> residuals, scratch;
    for (std::size_t p = 0; p < model.coefficients.size(); ++p) {
        residuals.clear();
        for (const SkySample& sample : samples)
            residuals.push_back(
                static_cast<float>(sample.levels[p] - model.value_at(static_cast<int>(p), sample.row, sample.col)));
        misfits.push_back(median_and_sigma(residuals, scratch).second);
    }
    return misfits;
}

double median_sky(const std::vector<SkySample>& samples, std::size_t plane) {
    std::vector<float> levels;
    levels.reserve(samples.size());
    for (const SkySample& sample : samples) levels.push_back(static_cast<float>(sample.levels[plane]));
    return median_of(levels);
}

}  // namespace

double BackgroundModel::value_at(int plane, double row, double col) const {
    const Powers powers(normalised(col, cols), normalised(row, rows), degree);
    const std::vector<Term>& terms = polynomial_terms(degree);
    double value = 0;
    for (std::size_t k = 0; k < terms.size(); ++k)
        value += coefficients[plane][k] * powers.x[terms[k].x_power] * powers.y[terms[k].y_power];
    return value;
}

BackgroundModel fit_background(const std::vector<cv::Mat>& planes, int degree) {
    BackgroundModel model;
    if (planes.empty() || planes[0].empty()) return model;
    model.degree = std::clamp(degree, BACKGROUND_MIN_DEGREE, BACKGROUND_MAX_DEGREE);
    model.rows = planes[0].rows;
    model.cols = planes[0].cols;
    const BinnedPlanes binned = bin(planes);
    const cv::Mat no_data = no_data_mask(binned);
    cv::Mat mask = no_data;
    // Each pass fits the sky, then masks what stands above it for the next; a pass left with
    // too little sky keeps the previous pass's surface.
    std::vector<SkySample> fitted_samples;
    const SortedCells sorted(binned);
    CellSamples cells;
    for (int pass = 0; pass <= MASK_PASSES; ++pass) {
        cells = sample_cells(sorted, binned.factor, mask, cells);
        std::vector<SkySample> samples = cells.samples();
        std::vector<std::vector<double>> coefficients;
        if (!samples.empty()) coefficients = fit_surface(samples, model.degree, model.rows, model.cols);
        if (coefficients.empty()) break;
        model.coefficients = std::move(coefficients);
        fitted_samples = std::move(samples);
        if (pass < MASK_PASSES) mask = mask_non_sky(binned, model, misfit_of(fitted_samples, model)) | no_data;
    }
    if (model.coefficients.empty()) return {};
    model.cells_used = static_cast<int>(fitted_samples.size());
    double pedestal = 0;
    for (std::size_t p = 0; p < planes.size(); ++p) pedestal += median_sky(fitted_samples, p);
    model.pedestal = pedestal / static_cast<double>(planes.size());
    return model;
}

void subtract_background(const std::vector<cv::Mat>& planes, const BackgroundModel& model,
                         std::vector<cv::Mat>& outputs) {
    outputs.resize(planes.size());
    for (std::size_t p = 0; p < planes.size(); ++p) outputs[p].create(planes[p].size(), CV_32F);
    const int rows = model.rows;
    const int cols = model.cols;
    const std::vector<float> x = column_positions(cols, 1, cols);
    const int plane_count = static_cast<int>(planes.size());
    cv::parallel_for_(
        cv::Range(0, plane_count * rows),
        [&](const cv::Range& range) {
            for (int index = range.start; index < range.end; ++index) {
                const int p = index / rows;
                const int r = index % rows;
                remove_row_sky<true>(row_polynomial(model.coefficients[p], model.degree, normalised(r, rows)),
                                     model.pedestal, x.data(), planes[p].ptr<float>(r), outputs[p].ptr<float>(r), cols);
            }
        },
        plane_count * 8);
}

}  // namespace nightloom
