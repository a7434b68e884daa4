// Figures of a stack's quality, for stacks written by nightloom-cli stack. Frames of one's own
// (any format OpenCV reads, or FITS) are first copied as float FITS, optionally with a
// satellite trail or a NaN hole, so that a clean set and a damaged set differ in that alone.
//
//   stack_quality convert OUTDIR FRAME... [--trail K a b c d e f] [--nan K]
//       float FITS copies frame_00.fits... (colour planes first); --trail adds to frame K
//       (0-based) a trail 700 times the frame's noise, one pixel wide, along y = 0.6·x + 0.3·H
//       in the reference's coordinates, a..f being the frame's map onto the reference (the
//       "matrix" rows nightloom-cli stack prints); --nan blanks a 60x40 block in frame K.
//   stack_quality noise STACK            sky level and pixel noise of each plane
//   stack_quality trail CLEAN DAMAGED    the damaged stack minus the clean one, averaged at each
//                                        distance from the trail, in the clean stack's sigmas
//   stack_quality border REFERENCE STACK flux of stars 8 to 40 px from the border against the
//                                        reference frame's, beside the stars further in
//   stack_quality finite STACK           count of NaN values
//   stack_quality stars TRUTH STACK [SINGLE [STACK_REFERENCE SINGLE_REFERENCE]]
//                                        colour stacks against the noise-free frame 0 of the same
//                                        simulated sky (nightloom-cli simulate --noise-free): over
//                                        isolated unsaturated stars, summed aperture R/G and B/G
//                                        against the truth's, green flux, FWHM; sky noise per pixel
//                                        and after 2x2 binning, on the pixels that no star's light
//                                        reaches in the truth; with SINGLE (frame 0 stacked alone)
//                                        the noise gain on the star pixels against the truth, and
//                                        with the references (the same stacks of the noise-free
//                                        frames, in plain mean) against those: noise alone, without
//                                        what demosaicing and warping do to the truth's stars

#include <fitsio.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Planes = std::vector<cv::Mat>;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "stack_quality: %s\n", why.c_str());
    std::exit(1);
}

bool is_fits(const std::string& path) { return path.size() > 5 && path.compare(path.size() - 5, 5, ".fits") == 0; }

Planes read_planes(const std::string& path) {
    Planes planes;
    if (is_fits(path)) {
        fitsfile* file = nullptr;
        int status = 0, naxis = 0, bitpix = 0;
        long axes[3] = {1, 1, 1};
        fits_open_diskfile(&file, path.c_str(), READONLY, &status);
        fits_get_img_param(file, 3, &bitpix, &naxis, axes, &status);
        const long plane_size = axes[0] * axes[1];
        for (long k = 0; k < (naxis == 3 ? axes[2] : 1) && !status; ++k) {
            cv::Mat plane(static_cast<int>(axes[1]), static_cast<int>(axes[0]), CV_32F);
            float null_value = NAN;
            int any_null = 0;
            fits_read_img(file, TFLOAT, 1 + k * plane_size, plane_size, &null_value, plane.ptr<float>(), &any_null,
                          &status);
            planes.push_back(plane);
        }
        int close_status = 0;
        fits_close_file(file, &close_status);
        if (status) fail("cannot read " + path);
        return planes;
    }
    cv::Mat image = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (image.empty()) fail("cannot read " + path);
    if (image.channels() == 3) cv::cvtColor(image, image, cv::COLOR_BGR2RGB);
    cv::split(image, planes);
    for (cv::Mat& plane : planes) plane.convertTo(plane, CV_32F);
    return planes;
}

void write_planes(const std::string& path, const Planes& planes) {
    std::remove(path.c_str());
    fitsfile* file = nullptr;
    int status = 0;
    long axes[3] = {planes[0].cols, planes[0].rows, static_cast<long>(planes.size())};
    const long plane_size = axes[0] * axes[1];
    fits_create_diskfile(&file, path.c_str(), &status);
    fits_create_img(file, FLOAT_IMG, planes.size() == 1 ? 2 : 3, axes, &status);
    for (std::size_t k = 0; k < planes.size(); ++k)
        fits_write_img(file, TFLOAT, 1 + static_cast<long>(k) * plane_size, plane_size,
                       const_cast<float*>(planes[k].ptr<float>()), &status);
    fits_close_file(file, &status);
    if (status) fail("cannot write " + path);
}

double median(std::vector<float> values) {
    if (values.empty()) return NAN;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

struct SkyNoise {
    double sky;
    double sigma;  // from differences of pixels 4 columns apart, robust to stars and gradients
};

cv::Rect inner(const cv::Mat& plane) { return {60, 60, plane.cols - 120, plane.rows - 120}; }

// With a sky mask (non-zero on the sky), only pixels on the sky count.
SkyNoise sky_noise(const cv::Mat& plane, const cv::Mat& sky = {}) {
    const cv::Rect area = inner(plane);
    std::vector<float> values, differences;
    for (int y = area.y; y < area.br().y; y += 2)
        for (int x = area.x; x + 4 < area.br().x; x += 3) {
            if (!sky.empty() && !(sky.at<uchar>(y, x) && sky.at<uchar>(y, x + 4))) continue;
            const float a = plane.at<float>(y, x), b = plane.at<float>(y, x + 4);
            if (std::isfinite(a)) values.push_back(a);
            if (std::isfinite(a) && std::isfinite(b)) differences.push_back(a - b);
        }
    const double centre = median(differences);
    for (float& difference : differences) difference = static_cast<float>(std::abs(difference - centre));
    return {median(values), 1.4826 * median(differences) / std::sqrt(2.0)};
}

double trail_offset(double x, double y, int height) { return (0.6 * x - y + 0.3 * height) / std::sqrt(1.36); }

int convert(int argc, char** argv) {
    const std::string folder = argv[2];
    int trail_frame = -1, nan_frame = -1;
    double map[6] = {1, 0, 0, 0, 1, 0};
    std::vector<std::string> frames;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--trail") && i + 7 < argc) {
            trail_frame = std::atoi(argv[++i]);
            for (double& entry : map) entry = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--nan") && i + 1 < argc) {
            nan_frame = std::atoi(argv[++i]);
        } else {
            frames.push_back(argv[i]);
        }
    }
    for (std::size_t k = 0; k < frames.size(); ++k) {
        Planes planes = read_planes(frames[k]);
        const int height = planes[0].rows;
        if (static_cast<int>(k) == trail_frame) {
            const double amplitude = 700 * sky_noise(planes[planes.size() / 2]).sigma;
            std::printf("trail in frame %zu: %.1f above the sky\n", k, amplitude);
            for (cv::Mat& plane : planes)
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < plane.cols; ++x) {
                        const double d =
                            trail_offset(map[0] * x + map[1] * y + map[2], map[3] * x + map[4] * y + map[5], height);
                        plane.at<float>(y, x) += static_cast<float>(amplitude * std::exp(-d * d / 2));
                    }
        }
        if (static_cast<int>(k) == nan_frame)
            for (cv::Mat& plane : planes) plane(cv::Rect(plane.cols / 2 - 30, height / 2 - 20, 60, 40)).setTo(NAN);
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%02zu.fits", k);
        write_planes(folder + name, planes);
    }
    return 0;
}

int noise(const std::string& stack) {
    const Planes planes = read_planes(stack);
    for (std::size_t k = 0; k < planes.size(); ++k) {
        const SkyNoise figures = sky_noise(planes[k]);
        std::printf("plane %zu: sky %.4f noise %.4f\n", k, figures.sky, figures.sigma);
    }
    return 0;
}

int trail(const std::string& clean_path, const std::string& damaged_path) {
    const Planes clean = read_planes(clean_path), damaged = read_planes(damaged_path);
    for (std::size_t k = 0; k < clean.size(); ++k) {
        const SkyNoise figures = sky_noise(clean[k]);
        std::map<int, std::pair<double, int>> profile;
        double worst_pixel = 0;
        const cv::Rect area = inner(clean[k]);
        for (int y = area.y; y < area.br().y; ++y)
            for (int x = area.x; x < area.br().x; ++x) {
                const int offset = static_cast<int>(std::lround(trail_offset(x, y, clean[k].rows)));
                if (std::abs(offset) > 8) continue;
                const double residue = damaged[k].at<float>(y, x) - clean[k].at<float>(y, x);
                profile[offset].first += residue;
                profile[offset].second += 1;
                // Single pixels on the sky only: over a bright star the clipping rightly allows more.
                if (std::abs(offset) <= 3 && clean[k].at<float>(y, x) < figures.sky + 20 * figures.sigma)
                    worst_pixel = std::max(worst_pixel, std::abs(residue));
            }
        std::printf("plane %zu, stack sigma %.3f; mean residue at each px from the trail, in sigmas:\n ", k,
                    figures.sigma);
        double worst_mean = 0;
        for (const auto& [offset, sum] : profile) {
            const double mean = sum.first / sum.second / figures.sigma;
            worst_mean = std::max(worst_mean, std::abs(mean));
            std::printf(" %+d:%+.2f", offset, mean);
        }
        std::printf("\n  worst mean %.2f sigma; worst sky pixel within 3 px %.2f sigma\n", worst_mean,
                    worst_pixel / figures.sigma);
    }
    return 0;
}

int border(const std::string& reference_path, const std::string& stack_path) {
    const Planes reference_planes = read_planes(reference_path), stack_planes = read_planes(stack_path);
    const cv::Mat reference = reference_planes[reference_planes.size() / 2],
                  stack = stack_planes[stack_planes.size() / 2];
    const SkyNoise reference_sky = sky_noise(reference), stack_sky = sky_noise(stack);
    double brightest = 0;
    cv::minMaxLoc(reference, nullptr, &brightest);
    cv::Mat local_maxima;
    cv::dilate(reference, local_maxima, cv::Mat::ones(9, 9, CV_8U));
    std::vector<float> near_border, further_in;
    for (int y = 0; y < reference.rows; ++y)
        for (int x = 0; x < reference.cols; ++x) {
            const float peak = reference.at<float>(y, x);
            if (peak < reference_sky.sky + 10 * reference_sky.sigma || peak != local_maxima.at<float>(y, x) ||
                peak > 0.95 * brightest)
                continue;
            const int edge = std::min({x, y, reference.cols - 1 - x, reference.rows - 1 - y});
            if (edge < 8) continue;
            const cv::Rect box(x - 5, y - 5, 11, 11);
            const double reference_flux = cv::sum(reference(box) - reference_sky.sky)[0];
            const double stack_flux = cv::sum(stack(box) - stack_sky.sky)[0];
            if (reference_flux > 0)
                (edge <= 40 ? near_border : further_in).push_back(static_cast<float>(stack_flux / reference_flux));
        }
    std::printf("stars 8 to 40 px from the border: %zu, median flux stack / reference %.3f\n", near_border.size(),
                median(near_border));
    std::printf("stars further in: %zu, median flux stack / reference %.3f\n", further_in.size(), median(further_in));
    return 0;
}

int finite(const std::string& stack) {
    long count = 0;
    for (const cv::Mat& plane : read_planes(stack))
        count += static_cast<long>(plane.total()) - cv::countNonZero(plane == plane);
    std::printf("NaN values: %ld\n", count);
    return 0;
}

// Stars of a colour stack against the noise-free truth, in the truth's frame (the stack's
// reference is frame 0).
struct StarMeasure {
    cv::Point centre;
    std::array<double, 3> truth_flux{}, stack_flux{};
    double fwhm = 0;
    double peak_fwhm = 0;
};

constexpr int APERTURE = 6, ANNULUS_INNER = 9, ANNULUS_OUTER = 14;

double annulus_median(const cv::Mat& plane, cv::Point centre) {
    std::vector<float> values;
    for (int dy = -ANNULUS_OUTER; dy <= ANNULUS_OUTER; ++dy)
        for (int dx = -ANNULUS_OUTER; dx <= ANNULUS_OUTER; ++dx) {
            const int r2 = dx * dx + dy * dy;
            if (r2 >= ANNULUS_INNER * ANNULUS_INNER && r2 <= ANNULUS_OUTER * ANNULUS_OUTER)
                values.push_back(plane.at<float>(centre.y + dy, centre.x + dx));
        }
    return median(values);
}

double aperture_flux(const cv::Mat& plane, cv::Point centre) {
    const double sky = annulus_median(plane, centre);
    double flux = 0;
    for (int dy = -APERTURE; dy <= APERTURE; ++dy)
        for (int dx = -APERTURE; dx <= APERTURE; ++dx)
            if (dx * dx + dy * dy <= APERTURE * APERTURE) flux += plane.at<float>(centre.y + dy, centre.x + dx) - sky;
    return flux;
}

// FWHM of the Gaussian with the star's flux and peak: unlike moments, blind to the faint
// negative ring that sharpening leaves.
double peak_fwhm(const cv::Mat& plane, cv::Point centre) {
    double peak = 0;
    cv::minMaxLoc(plane(cv::Rect(centre - cv::Point(1, 1), cv::Size(3, 3))), nullptr, &peak);
    return 2.3548 * std::sqrt(aperture_flux(plane, centre) / (2 * CV_PI * (peak - annulus_median(plane, centre))));
}

// FWHM of the Gaussian with the star's second moments about its centroid.
double moment_fwhm(const cv::Mat& plane, cv::Point centre) {
    const double sky = annulus_median(plane, centre);
    double sum = 0, sx = 0, sy = 0;
    for (int dy = -APERTURE; dy <= APERTURE; ++dy)
        for (int dx = -APERTURE; dx <= APERTURE; ++dx) {
            const double v = plane.at<float>(centre.y + dy, centre.x + dx) - sky;
            sum += v, sx += v * dx, sy += v * dy;
        }
    const double cx = sx / sum, cy = sy / sum;
    double second = 0;
    for (int dy = -APERTURE; dy <= APERTURE; ++dy)
        for (int dx = -APERTURE; dx <= APERTURE; ++dx) {
            const double v = plane.at<float>(centre.y + dy, centre.x + dx) - sky;
            second += v * ((dx - cx) * (dx - cx) + (dy - cy) * (dy - cy));
        }
    return 2.3548 * std::sqrt(std::max(0.0, second / sum / 2.0));
}

cv::Mat binned(const cv::Mat& image) {
    cv::Mat binned;
    cv::resize(image, binned, cv::Size(image.cols / 2, image.rows / 2), 0, 0, cv::INTER_AREA);
    return binned;
}

// Non-zero where no star's light reaches in any plane of the truth: a star is light standing
// more than a count above the sky under it (the grey opening, which the gradient passes), and
// its surroundings within 4 px are left out too.
cv::Mat sky_of(const Planes& truth) {
    const cv::Mat window = cv::getStructuringElement(cv::MORPH_RECT, {15, 15});
    cv::Mat starlit = cv::Mat::zeros(truth[0].size(), CV_8U);
    for (const cv::Mat& plane : truth) {
        cv::Mat sky;
        cv::morphologyEx(plane, sky, cv::MORPH_OPEN, window);
        starlit |= plane - sky > 1.0;
    }
    cv::dilate(starlit, starlit, cv::getStructuringElement(cv::MORPH_RECT, {9, 9}));
    return starlit == 0;
}

// Root mean square of a stack against a reference over the 5x5 cores of the stars, each taken
// against its own sky.
double core_deviation(const cv::Mat& stack, const cv::Mat& reference, const std::vector<cv::Point>& centres) {
    double square = 0;
    long count = 0;
    for (const cv::Point centre : centres) {
        const double stack_sky = annulus_median(stack, centre), reference_sky = annulus_median(reference, centre);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const cv::Point at = centre + cv::Point(dx, dy);
                square += std::pow((stack.at<float>(at) - stack_sky) - (reference.at<float>(at) - reference_sky), 2);
                ++count;
            }
    }
    return std::sqrt(square / std::max(1L, count));
}

double percentile(std::vector<float> values, double fraction) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

// Each star's own colour against its truth: the worse of its R/G and B/G errors, in percent,
// over the stars whose flux in every plane is 200 times the aperture's noise in the stack, so
// that the noise alone moves their colour by well under a percent.
void print_colour_spread(const std::vector<StarMeasure>& measured, const Planes& stack, const cv::Mat& sky) {
    std::array<double, 3> aperture_noise{};
    const double aperture_pixels = CV_PI * APERTURE * APERTURE;
    for (int k = 0; k < 3; ++k) aperture_noise[k] = sky_noise(stack[k], sky).sigma * std::sqrt(aperture_pixels);
    std::vector<float> worst;
    for (const StarMeasure& star : measured) {
        bool bright = true;
        for (int k = 0; k < 3; ++k) bright &= star.truth_flux[k] >= 200 * aperture_noise[k];
        if (!bright) continue;
        const double rg = (star.stack_flux[0] / star.stack_flux[1]) / (star.truth_flux[0] / star.truth_flux[1]);
        const double bg = (star.stack_flux[2] / star.stack_flux[1]) / (star.truth_flux[2] / star.truth_flux[1]);
        worst.push_back(static_cast<float>(100 * std::max(std::abs(rg - 1), std::abs(bg - 1))));
    }
    const auto within = std::count_if(worst.begin(), worst.end(), [](float error) { return error <= 3; });
    if (worst.empty()) return;
    std::printf("per-star colour error (worse of R/G, B/G) of %zu stars: median %.2f %%, 90th %.2f %%, 99th %.2f %%, max %.2f %%; "
                "within 3 %%: %.1f %% of stars\n",
                worst.size(), percentile(worst, 0.5), percentile(worst, 0.9), percentile(worst, 0.99), percentile(worst, 1.0),
                100.0 * static_cast<double>(within) / static_cast<double>(worst.size()));
}

// Beside the bright stars (truth peak 200 times the sky noise and more, saturated ones too), the
// deepest pixel of any plane between 2 and 10 px from the peak, below the sky around the star:
// the dark ring that an overshooting demosaic leaves. And the negative pixels of the whole picture.
void print_bright_star_dips(const Planes& truth, const Planes& image, const std::vector<cv::Point>& peaks,
                            double truth_sky, double noise, const char* label) {
    std::vector<float> dips;
    for (const cv::Point peak : peaks) {
        if (truth[1].at<float>(peak) - truth_sky < 200 * noise) continue;
        double deepest = 0;
        for (const cv::Mat& plane : image) {
            const double sky = annulus_median(plane, peak);
            for (int dy = -10; dy <= 10; ++dy)
                for (int dx = -10; dx <= 10; ++dx) {
                    const int r2 = dx * dx + dy * dy;
                    if (r2 >= 4 && r2 <= 100) deepest = std::min(deepest, plane.at<float>(peak.y + dy, peak.x + dx) - sky);
                }
        }
        dips.push_back(static_cast<float>(-deepest));
    }
    long negative = 0;
    double lowest = INFINITY;
    for (const cv::Mat& plane : image) {
        negative += cv::countNonZero(plane < 0);
        double low = 0;
        cv::minMaxLoc(plane, &low);
        lowest = std::min(lowest, low);
    }
    std::printf("%s: beside %zu bright stars the deepest dip below the sky: median %.1f, max %.1f; "
                "minimum %.1f, negative pixels %ld\n",
                label, dips.size(), median(dips), percentile(dips, 1.0), lowest, negative);
}

int stars(const std::string& truth_path, const std::string& stack_path, const std::string& single_path,
          const std::string& stack_reference_path, const std::string& single_reference_path) {
    const Planes truth = read_planes(truth_path), stack = read_planes(stack_path);
    if (truth.size() != 3 || stack.size() != 3 || truth[1].size() != stack[1].size())
        fail("colour truth and stack of one size needed");
    const cv::Mat sky = sky_of(truth);
    const SkyNoise stack_green = sky_noise(stack[1], sky);
    const double truth_sky = sky_noise(truth[1], sky).sky;
    // Peaks stand out from their surroundings: the flat steps of the rounded sky are no peaks.
    cv::Mat local_maxima, surroundings;
    cv::dilate(truth[1], local_maxima, cv::Mat::ones(5, 5, CV_8U));
    cv::blur(truth[1], surroundings, cv::Size(9, 9));
    std::vector<cv::Point> peaks;
    const int margin = 40;
    for (int y = margin; y < truth[1].rows - margin; ++y)
        for (int x = margin; x < truth[1].cols - margin; ++x)
            if (truth[1].at<float>(y, x) == local_maxima.at<float>(y, x) &&
                truth[1].at<float>(y, x) > surroundings.at<float>(y, x) + 3 * stack_green.sigma)
                peaks.push_back({x, y});
    std::vector<StarMeasure> measured;
    for (const cv::Point peak : peaks) {
        const double height = truth[1].at<float>(peak) - truth_sky;
        if (height < 20 * stack_green.sigma) continue;
        bool saturated = false;
        for (const cv::Mat& plane : truth) {
            double brightest = 0;
            cv::minMaxLoc(plane(cv::Rect(peak - cv::Point(3, 3), cv::Size(7, 7))), nullptr, &brightest);
            saturated |= brightest > 60000;
        }
        bool alone = true;
        for (const cv::Point other : peaks)
            if (other != peak && std::abs(other.x - peak.x) <= ANNULUS_OUTER + 2 &&
                std::abs(other.y - peak.y) <= ANNULUS_OUTER + 2)
                alone = false;
        if (saturated || !alone) continue;
        StarMeasure star;
        star.centre = peak;
        for (int k = 0; k < 3; ++k) {
            star.truth_flux[k] = aperture_flux(truth[k], peak);
            star.stack_flux[k] = aperture_flux(stack[k], peak);
        }
        star.fwhm = moment_fwhm(stack[1], peak);
        star.peak_fwhm = peak_fwhm(stack[1], peak);
        measured.push_back(star);
    }
    if (measured.empty()) fail("no isolated unsaturated star bright enough");
    print_colour_spread(measured, stack, sky);
    print_bright_star_dips(truth, stack, peaks, truth_sky, stack_green.sigma, "stack");
    std::array<double, 3> truth_sum{}, stack_sum{};
    std::vector<float> green_ratio, fwhm, truth_fwhm, by_peak, truth_by_peak;
    for (const StarMeasure& star : measured) {
        for (int k = 0; k < 3; ++k) truth_sum[k] += star.truth_flux[k], stack_sum[k] += star.stack_flux[k];
        green_ratio.push_back(static_cast<float>(star.stack_flux[1] / star.truth_flux[1]));
        fwhm.push_back(static_cast<float>(star.fwhm));
        truth_fwhm.push_back(static_cast<float>(moment_fwhm(truth[1], star.centre)));
        by_peak.push_back(static_cast<float>(star.peak_fwhm));
        truth_by_peak.push_back(static_cast<float>(peak_fwhm(truth[1], star.centre)));
    }
    const double truth_rg = truth_sum[0] / truth_sum[1], truth_bg = truth_sum[2] / truth_sum[1];
    const double stack_rg = stack_sum[0] / stack_sum[1], stack_bg = stack_sum[2] / stack_sum[1];
    std::printf("stars: %zu\n", measured.size());
    std::printf("summed R/G %.4f (truth %.4f, %+.1f %%), B/G %.4f (truth %.4f, %+.1f %%)\n", stack_rg, truth_rg,
                100 * (stack_rg / truth_rg - 1), stack_bg, truth_bg, 100 * (stack_bg / truth_bg - 1));
    std::printf("green flux: summed %+.2f %%, median star %+.2f %%\n", 100 * (stack_sum[1] / truth_sum[1] - 1),
                100 * (median(green_ratio) - 1));
    std::printf("green FWHM from moments: median %.3f px (truth %.3f px)\n", median(fwhm), median(truth_fwhm));
    std::printf("green FWHM from flux and peak: median %.3f px (truth %.3f px)\n", median(by_peak),
                median(truth_by_peak));
    const cv::Mat binned_sky = binned(sky) == 255;
    std::printf("sky pixels: %.1f %%\n", 100.0 * cv::countNonZero(sky) / static_cast<double>(sky.total()));
    for (int k = 0; k < 3; ++k)
        std::printf("plane %d sky noise: per pixel %.3f, 2x2 binned %.3f\n", k, sky_noise(stack[k], sky).sigma,
                    sky_noise(binned(stack[k]), binned_sky).sigma);
    if (single_path.empty()) return 0;
    // The star pixels: where noise, not demosaicing, dominates the error.
    const Planes single = read_planes(single_path);
    print_bright_star_dips(truth, single, peaks, truth_sky, stack_green.sigma, "frame 0");
    const double single_sigma = sky_noise(single[1], sky).sigma;
    std::vector<cv::Point> faint;
    for (const StarMeasure& star : measured)
        if (truth[1].at<float>(star.centre) - truth_sky <= 100 * single_sigma) faint.push_back(star.centre);
    std::printf(
        "star pixels (5x5 cores of stars below 100 sigma): %zu, noise gain single / stack %.3f against the truth",
        25 * faint.size(), core_deviation(single[1], truth[1], faint) / core_deviation(stack[1], truth[1], faint));
    if (!stack_reference_path.empty()) {
        const Planes stack_reference = read_planes(stack_reference_path),
                     single_reference = read_planes(single_reference_path);
        std::printf(", %.3f against the noise-free stacks", core_deviation(single[1], single_reference[1], faint) /
                                                                core_deviation(stack[1], stack_reference[1], faint));
    }
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "convert" && argc > 3) return convert(argc, argv);
    if (command == "noise" && argc == 3) return noise(argv[2]);
    if (command == "trail" && argc == 4) return trail(argv[2], argv[3]);
    if (command == "border" && argc == 4) return border(argv[2], argv[3]);
    if (command == "finite" && argc == 3) return finite(argv[2]);
    if (command == "stars" && (argc == 4 || argc == 5 || argc == 7))
        return stars(argv[2], argv[3], argc >= 5 ? argv[4] : "", argc == 7 ? argv[5] : "", argc == 7 ? argv[6] : "");
    std::fprintf(
        stderr,
        "usage: stack_quality convert OUTDIR FRAME... [--trail K a b c d e f] [--nan K] | noise STACK | "
        "trail CLEAN DAMAGED | border REFERENCE STACK | finite STACK | stars TRUTH STACK [SINGLE [STACK_REFERENCE SINGLE_REFERENCE]]\n");
    return 2;
}
