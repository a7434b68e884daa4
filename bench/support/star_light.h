#pragma once
// The stars of a benchmark's sky: a few thousand of all brightnesses, as a mean stack of 16-bit
// frames shows them, with nothing else.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>

namespace nightloom::bench {

inline cv::Mat star_light(cv::Size size, std::mt19937& random) {
    cv::Mat stars(size, CV_32F, cv::Scalar(0));
    std::uniform_int_distribution<int> row(0, size.height - 1), col(0, size.width - 1);
    std::exponential_distribution<float> flux(1 / 4000.f);
    for (int s = 0; s < 4000; ++s)
        cv::circle(stars, {col(random), row(random)}, 2, cv::Scalar(std::min(60000.f, flux(random))), cv::FILLED);
    cv::GaussianBlur(stars, stars, {7, 7}, 1.5);
    return stars;
}

}  // namespace nightloom::bench
