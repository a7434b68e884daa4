/*
 * Gives the stars of random_stars a tint, renders them as three planes and samples these into one
 * mosaic. The index 0, 1, 2 for red, green and blue runs through a star's colour, the planes and
 * the mosaic sites.
 */
#include "mosaic_field.h"

namespace stelmatch::testing {

std::vector<ColourStar> random_colour_stars(int count, const cv::Rect2d& region, std::uint64_t seed, double min_flux,
                                            double max_flux) {
    // A changed seed keeps the tints from repeating the random sequence that places the stars.
    cv::RNG rng(seed ^ 0xc0102);
    std::vector<ColourStar> stars;
    for (const Star& star : random_stars(count, region, seed, min_flux, max_flux)) {
        // A tint of 1 gives (1.3, 1, 0.7), a tint of -1 gives (0.7, 1, 1.3).
        const double tint = rng.uniform(-1.0, 1.0);
        stars.push_back({star.position, star.flux, {1.0 + 0.3 * tint, 1.0, 1.0 - 0.3 * tint}});
    }
    return stars;
}

std::vector<ColourStar> transformed(const std::vector<ColourStar>& stars, const SimilarityTransform& transform) {
    std::vector<ColourStar> moved = stars;
    for (ColourStar& star : moved) star.position = transform(star.position);
    return moved;
}

std::vector<cv::Mat> colour_planes(cv::Size size, const std::vector<ColourStar>& stars, const Sky& sky) {
    std::vector<cv::Mat> planes;
    for (int k = 0; k < 3; ++k) {
        std::vector<Star> light;
        for (const ColourStar& star : stars) light.push_back({star.position, star.flux * star.colour[k]});
        Sky plane_sky = sky;
        // Sky seed 1 gives 3, 4 and 5, seed 2 gives 6, 7 and 8, so no two planes share their
        // noise.
        plane_sky.seed = sky.seed * 3 + static_cast<std::uint64_t>(k);
        planes.push_back(render(size, light, plane_sky));
    }
    return planes;
}

cv::Mat bayer_mosaic(const std::vector<cv::Mat>& planes, cv::Point red_site) {
    cv::Mat mosaic(planes[0].size(), CV_16U);
    for (int y = 0; y < mosaic.rows; ++y)
        for (int x = 0; x < mosaic.cols; ++x) {
            // red_site must hold 0 or 1 in both coordinates, as it is compared with the lowest
            // bit.
            const bool red_row = (y & 1) == red_site.y, red_column = (x & 1) == red_site.x;
            const int colour = red_row && red_column ? 0 : !red_row && !red_column ? 2 : 1;
            mosaic.at<std::uint16_t>(y, x) =
                cv::saturate_cast<std::uint16_t>(planes[static_cast<std::size_t>(colour)].at<float>(y, x));
        }
    return mosaic;
}

}  // namespace stelmatch::testing
