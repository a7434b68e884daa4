/*
 * Makes synthetic images and transforms whose truth is known, for measuring registration against.
 * Star lists come from a seed, are moved as exact positions and only then drawn by render, so a
 * moved frame is never resampled. Each random function seeds its own generator, so equal arguments
 * give equal results whatever was called before.
 */
#include "star_field.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <opencv2/imgproc.hpp>

namespace stelmatch::testing {

std::vector<Star> random_stars(int count, const cv::Rect2d& region, std::uint64_t seed, double min_flux,
                               double max_flux) {
    cv::RNG rng(seed);
    std::vector<Star> stars;
    stars.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double x = rng.uniform(region.x, region.x + region.width);
        const double y = rng.uniform(region.y, region.y + region.height);
        // Uniform in the exponent: with the default limits a draw of 0.5 gives 3e3 * 100^0.5 =
        // 3e4. min_flux must be above zero.
        const double flux = min_flux * std::pow(max_flux / min_flux, rng.uniform(0.0, 1.0));
        stars.push_back({{x, y}, flux});
    }
    return stars;
}

std::vector<Star> transformed(const std::vector<Star>& stars, const SimilarityTransform& transform) {
    std::vector<Star> moved = stars;
    for (Star& star : moved) star.position = transform(star.position);
    return moved;
}

cv::Mat render(cv::Size size, const std::vector<Star>& stars, const Sky& sky) {
    cv::Mat image(size, CV_32F);
    cv::RNG rng(sky.seed);
    rng.fill(image, cv::RNG::NORMAL, sky.level, sky.noise);
    // At six sigma the profile has fallen to exp(-18), about 1.5e-8 of its peak, so the cut leaves
    // no visible edge.
    const double reach = 6.0 * sky.star_sigma;
    // Makes the profile sum to about the star's flux: with sigma 1.5 the factor is 0.071, so a
    // flux of 3e3 peaks near 212 counts.
    const double norm = 1.0 / (2.0 * CV_PI * sky.star_sigma * sky.star_sigma);
    for (const Star& star : stars) {
        // A star wholly off the image gets a first index above the last, and the loops do not run.
        const int x0 = std::max(0, static_cast<int>(std::floor(star.position.x - reach)));
        const int x1 = std::min(size.width - 1, static_cast<int>(std::ceil(star.position.x + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(star.position.y - reach)));
        const int y1 = std::min(size.height - 1, static_cast<int>(std::ceil(star.position.y + reach)));
        for (int y = y0; y <= y1; ++y) {
            float* row = image.ptr<float>(y);
            for (int x = x0; x <= x1; ++x) {
                const double dx = x - star.position.x;
                const double dy = y - star.position.y;
                row[x] += static_cast<float>(star.flux * norm *
                                             std::exp(-(dx * dx + dy * dy) / (2.0 * sky.star_sigma * sky.star_sigma)));
            }
        }
    }
    return image;
}

cv::Mat nebula(cv::Size size, double peak, std::uint64_t seed) {
    cv::RNG rng(seed);
    cv::Mat clouds(size, CV_32F, cv::Scalar(0.0));
    cv::Mat structure(size, CV_32F);
    for (const double scale : {3.0, 12.0, 40.0}) {
        rng.fill(structure, cv::RNG::NORMAL, 0.0, 1.0);
        cv::GaussianBlur(structure, structure, cv::Size(), scale);
        // Blurring flattens the noise, more so at the larger scales. Stretching each layer to
        // 0..peak / 3 gives the three equal weight and keeps their sum within peak.
        cv::normalize(structure, structure, 0.0, peak / 3, cv::NORM_MINMAX);
        clouds += structure;
    }
    cv::Mat coarse(6, 8, CV_32F);
    rng.fill(coarse, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::Mat envelope;
    cv::resize(coarse, envelope, size, 0, 0, cv::INTER_CUBIC);
    // Cubic interpolation can dip below zero, which the max removes; the 0.2 keeps faint light
    // between the patches.
    cv::multiply(clouds, cv::max(envelope, 0.0) + 0.2, clouds);
    return clouds;
}

SimilarityTransform about_centre(cv::Point2d centre, double rotation, double scale, cv::Point2d shift) {
    // x -> s·R·(x − c) + c + shift, so the translation is c + shift − s·R·c.
    const SimilarityTransform turn(scale, rotation, {0.0, 0.0});
    // With this translation centre itself lands on centre + shift, whatever the rotation and
    // scale.
    return SimilarityTransform(scale, rotation, centre + shift - turn(centre));
}

double largest_corner_error(const SimilarityTransform& found, const SimilarityTransform& truth, cv::Size frame) {
    double largest = 0.0;
    for (const cv::Point2d corner :
         {cv::Point2d(0, 0), cv::Point2d(frame.width - 1, 0), cv::Point2d(0, frame.height - 1),
          cv::Point2d(frame.width - 1, frame.height - 1)}) {
        // The difference of two similarities is affine, so its length is greatest at a corner and
        // this bounds the error over the whole frame.
        largest = std::max(largest, cv::norm(found(corner) - truth(corner)));
    }
    return largest;
}

}  // namespace stelmatch::testing
