// One-shot colour sequences through the photo profile's demosaicing and stacking: stars of known
// colour and flux, tiny and ordinary, must come out with their colour and their light, the
// clipping must leave clean frames whole, no dark ring may lie beside them, and a bright trail
// must still vanish.

#include "step_stacker.h"

#include "model/array_utils.h"
#include "mosaic_field.h"
#include "processing/intake/debayer.h"
#include "processing/intake/standardize.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace nightloom;
using stelmatch::testing::ColourStar;

namespace {

constexpr double SKY = 500;
constexpr double NOISE = 8;
constexpr int FRAMES = 12;
const cv::Size FIELD(360, 270);
const cv::Rect INNER(30, 30, 300, 210);  // covered by every frame

// Signed distance of a reference position from the trail's line y = 0.6·x + 40.
double trail_offset(cv::Point2d position) { return (0.6 * position.x - position.y + 40) / std::sqrt(1.36); }

struct ColourSequence {
    std::vector<ColourStar> stars;  // in the reference's coordinates
    std::vector<ImagePtr> mosaics;
    std::vector<cv::Mat> truth;  // the reference's red, green and blue light without noise
};

// adu_per_electron: each photosite also carries the shot noise of the starlight on it, as a
// camera at that gain shows it (0: the sky's noise alone).
ColourSequence make_sequence(double star_sigma, int trail_frame = -1, double adu_per_electron = 0) {
    ColourSequence sequence;
    sequence.stars = stelmatch::testing::random_colour_stars(120, cv::Rect2d(-30, -30, 420, 330), 17, 3e3, 4e4);
    sequence.truth = stelmatch::testing::colour_planes(FIELD, sequence.stars, {SKY, 0.0, star_sigma, 1});
    cv::RNG rng(23);
    for (int i = 0; i < FRAMES; ++i) {
        // Drift by fractions of a pixel too: every star meets every part of the colour filter.
        const auto truth = i == 0 ? stelmatch::SimilarityTransform()
                                  : stelmatch::testing::about_centre({180, 135}, rng.uniform(-0.003, 0.003), 1.0,
                                                                     {rng.uniform(-7.0, 7.0), rng.uniform(-7.0, 7.0)});
        std::vector<cv::Mat> planes =
            stelmatch::testing::colour_planes(FIELD, stelmatch::testing::transformed(sequence.stars, truth),
                                              {SKY, NOISE, star_sigma, static_cast<std::uint64_t>(50 + i)});
        if (adu_per_electron > 0) {
            const std::vector<cv::Mat> light = stelmatch::testing::colour_planes(
                FIELD, stelmatch::testing::transformed(sequence.stars, truth), {SKY, 0.0, star_sigma, 1});
            cv::RNG shot(static_cast<std::uint64_t>(90 + i));
            for (std::size_t k = 0; k < planes.size(); ++k)
                for (int y = 0; y < FIELD.height; ++y)
                    for (int x = 0; x < FIELD.width; ++x) {
                        const double starlight = std::max(0.f, light[k].at<float>(y, x) - static_cast<float>(SKY));
                        planes[k].at<float>(y, x) +=
                            static_cast<float>(shot.gaussian(std::sqrt(starlight * adu_per_electron)));
                    }
        }
        if (i == trail_frame) {
            const stelmatch::SimilarityTransform to_reference = truth.inverse();
            for (cv::Mat& plane : planes)
                for (int y = 0; y < FIELD.height; ++y)
                    for (int x = 0; x < FIELD.width; ++x) {
                        const double distance = trail_offset(to_reference(cv::Point2d(x, y)));
                        plane.at<float>(y, x) += static_cast<float>(700 * NOISE * std::exp(-distance * distance / 2));
                    }
        }
        auto mosaic = std::make_shared<Image>(stelmatch::testing::bayer_mosaic(planes, {0, 0}));
        mosaic->bayer_pattern = QStringLiteral("RGGB");
        mosaic->origin = QStringLiteral("frame %1").arg(i);
        sequence.mosaics.push_back(mosaic);
    }
    return sequence;
}

struct Stacked {
    std::vector<cv::Mat> planes;
    std::vector<double> rejected;  // per frame after the first, when clipped
};

Stacked stack_of(const ColourSequence& sequence, const RunningProfile& profile, bool clipping) {
    SignalingQueue queue;
    StepStacker stacker(queue, profile, with_minimum_match_count(8));
    stacker.set_sigma_clipping(clipping);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    Debayer debayer({}, profile.prefers_sharp_demosaic() ? Demosaic::gradient_corrected : Demosaic::bilinear);
    Standardize standardize;
    Stacked stacked;
    for (const ImagePtr& mosaic : sequence.mosaics) {
        stacker.step(standardize.process_image(debayer.process_image(mosaic->clone())));
        if (const auto rejected = stacker.last_rejected_fraction()) stacked.rejected.push_back(*rejected);
    }
    EXPECT_EQ(stacker.size(), FRAMES);
    const cv::Mat data = results.last().at(0).value<ImagePtr>()->data;
    for (int k = 0; k < 3; ++k) stacked.planes.push_back(arrays::plane(data, k).clone());
    return stacked;
}

// Stars of the reference well inside the frame and alone within 12 px, not saturated.
std::vector<cv::Point> measurable_stars(const ColourSequence& sequence) {
    std::vector<cv::Point> centres;
    for (const ColourStar& star : sequence.stars) {
        if (!INNER.contains(cv::Point(star.position)) || star.flux * std::max(star.colour[0], star.colour[2]) > 3e4)
            continue;
        bool alone = true;
        for (const ColourStar& other : sequence.stars)
            alone &= &other == &star || cv::norm(other.position - star.position) > 12;
        if (alone)
            centres.emplace_back(static_cast<int>(std::lround(star.position.x)),
                                 static_cast<int>(std::lround(star.position.y)));
    }
    return centres;
}

// Light within 5 px of each star above the sky level, summed over the stars, per plane.
cv::Vec3d star_light(const std::vector<cv::Mat>& planes, const std::vector<cv::Point>& centres) {
    cv::Vec3d total;
    for (const cv::Point centre : centres)
        for (int k = 0; k < 3; ++k)
            for (int dy = -5; dy <= 5; ++dy)
                for (int dx = -5; dx <= 5; ++dx)
                    if (dx * dx + dy * dy <= 25)
                        total[k] += planes[static_cast<std::size_t>(k)].at<float>(centre + cv::Point(dx, dy)) - SKY;
    return total;
}

// Root mean square of the green stack against the truth over the 5x5 cores of the stars.
double star_core_noise(const Stacked& stacked, const ColourSequence& sequence, const std::vector<cv::Point>& centres) {
    double sum = 0;
    int count = 0;
    for (const cv::Point centre : centres)
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const cv::Point at = centre + cv::Point(dx, dy);
                sum += std::pow(stacked.planes[1].at<float>(at) - sequence.truth[1].at<float>(at), 2);
                ++count;
            }
    return std::sqrt(sum / count);
}

class ColourStackingTest : public ::testing::Test {
protected:
    PhotoProfile photo;
};

}  // namespace

TEST_F(ColourStackingTest, StarsKeepTheirColourAndLightAndCleanFramesStayWhole) {
    const struct {
        const char* name;
        double star_sigma;
        double adu_per_electron;
    } seeings[] = {{"tiny stars, FWHM 1.6 px", 0.7, 0},
                   {"stars of FWHM 2.4 px", 1.0, 0},
                   {"FWHM 2 px, under their own shot noise", 0.85, 2.0}};
    for (const auto& seeing : seeings) {
        SCOPED_TRACE(seeing.name);
        const ColourSequence sequence = make_sequence(seeing.star_sigma, -1, seeing.adu_per_electron);
        const std::vector<cv::Point> centres = measurable_stars(sequence);
        ASSERT_GE(centres.size(), 30u);
        const cv::Vec3d truth = star_light(sequence.truth, centres);
        const Stacked clipped = stack_of(sequence, photo, true);
        const Stacked plain = stack_of(sequence, photo, false);

        const cv::Vec3d light = star_light(clipped.planes, centres);
        EXPECT_NEAR((light[0] / light[1]) / (truth[0] / truth[1]), 1.0, 0.03) << "red / green";
        EXPECT_NEAR((light[2] / light[1]) / (truth[2] / truth[1]), 1.0, 0.03) << "blue / green";
        EXPECT_NEAR(light[1] / truth[1], 1.0, 0.01) << "green";

        ASSERT_EQ(clipped.rejected.size(), static_cast<std::size_t>(FRAMES - 1));
        for (std::size_t i = 0; i < clipped.rejected.size(); ++i)
            EXPECT_LT(clipped.rejected[i], 0.002) << "frame " << i + 2;
        // As much noise gone on the stars as with the plain mean: no star left to a few frames.
        EXPECT_LT(star_core_noise(clipped, sequence, centres), star_core_noise(plain, sequence, centres) / 0.97);

        // No dark ring beside any star: starlight only ever adds to the sky, so nowhere may the
        // stack fall further below the sky than the sky's own noise reaches.
        for (std::size_t k = 0; k < 3; ++k) {
            cv::Scalar mean, sigma;
            cv::meanStdDev(clipped.planes[k](INNER), mean, sigma, sequence.truth[k](INNER) < SKY + 1);
            double lowest = 0;
            cv::minMaxLoc(clipped.planes[k](INNER), &lowest);
            EXPECT_GT(lowest, SKY - 8 * sigma[0]) << "plane " << k;
        }
    }
}

TEST_F(ColourStackingTest, ABrightTrailInALaterFrameVanishesWithoutFringe) {
    const ColourSequence sequence = make_sequence(1.0);
    const Stacked clean = stack_of(sequence, photo, true);
    const Stacked trailed = stack_of(make_sequence(1.0, 1), photo, true);
    // The sky: pixels that no star's light reaches.
    const cv::Mat sky = (sequence.truth[0] < SKY + 1) & (sequence.truth[1] < SKY + 1) & (sequence.truth[2] < SKY + 1);
    for (std::size_t k = 0; k < 3; ++k) {
        cv::Scalar mean, sigma;
        cv::meanStdDev(clean.planes[k](INNER) - sequence.truth[k](INNER), mean, sigma, sky(INNER));
        std::map<int, std::pair<double, int>> profile;
        double worst = 0;
        for (int y = INNER.y; y < INNER.br().y; ++y)
            for (int x = INNER.x; x < INNER.br().x; ++x) {
                const int offset = static_cast<int>(std::lround(trail_offset(cv::Point2d(x, y))));
                if (std::abs(offset) > 8 || !sky.at<uchar>(y, x)) continue;
                const double residual = trailed.planes[k].at<float>(y, x) - clean.planes[k].at<float>(y, x);
                profile[offset].first += residual;
                profile[offset].second += 1;
                worst = std::max(worst, std::abs(residual));
            }
        EXPECT_LT(worst, 3 * sigma[0]) << "plane " << k;
        for (const auto& [offset, sum] : profile)
            EXPECT_LT(std::abs(sum.first / sum.second), 0.5 * sigma[0])
                << "plane " << k << ", " << offset << " px from the trail";
    }
}
