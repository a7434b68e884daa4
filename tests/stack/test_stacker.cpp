#include "step_stacker.h"

#include "core/messaging.h"
#include "model/array_utils.h"
#include "star_field.h"
#include "workers/frame_slots.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <thread>

using namespace nightloom;

namespace {

ImagePtr constant_frame(float value, std::vector<int> shape = {3, 8, 10}) {
    auto image =
        std::make_shared<Image>(arrays::make(shape, CV_32F), shape.size() == 3 ? ColourAxis::first : ColourAxis::none);
    image->data.setTo(value);
    image->origin = QStringLiteral("FILE : /frames/%1.fits").arg(value);
    return image;
}

float value_at(const ImagePtr& image, int index = 0) { return image->data.ptr<float>()[index]; }

class StackerTest : public ::testing::Test {
protected:
    SignalingQueue queue;
    VisualProfile visual;
    PhotoProfile photo;
};

}  // namespace

TEST_F(StackerTest, ModeArithmeticWithoutAlignment) {
    const struct {
        StackingMode mode;
        std::vector<float> expected;
    } cases[] = {{StackingMode::mean, {10, 15, 20}}, {StackingMode::sum, {10, 30, 60}}};
    for (const auto& c : cases) {
        StepStacker stacker(queue, visual);
        stacker.set_align_before_stack(false);
        stacker.set_stacking_mode(c.mode);
        QSignalSpy results(&stacker, &Stacker::new_result_signal);
        for (float value : {10.f, 20.f, 30.f}) stacker.step(constant_frame(value));
        ASSERT_EQ(results.count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(value_at(results.at(i).at(0).value<ImagePtr>()), c.expected[i])
                << label_of(c.mode).toStdString();
        EXPECT_EQ(stacker.size(), 3);
    }
}

TEST_F(StackerTest, ClippingWorksFromTheSecondFrame) {
    // A hot pixel in the second frame, and a pixel a little above the noise that must stay.
    StepStacker stacker(queue, photo);
    stacker.set_align_before_stack(false);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    cv::RNG rng(3);
    auto noisy = [&rng] {
        auto frame = constant_frame(0, {40, 50});
        rng.fill(frame->data, cv::RNG::NORMAL, 100, 5);
        return frame;
    };
    const auto first = noisy();
    const cv::Mat first_pixels = first->data.clone();
    stacker.step(first);
    auto second = noisy();
    second->data.at<float>(20, 25) = 60000.f;
    second->data.at<float>(5, 5) = first_pixels.at<float>(5, 5) + 15.f;
    const cv::Mat second_pixels = second->data.clone();
    stacker.step(second);
    const cv::Mat result = results.last().at(0).value<ImagePtr>()->data;
    EXPECT_FLOAT_EQ(result.at<float>(20, 25), first_pixels.at<float>(20, 25));
    EXPECT_FLOAT_EQ(result.at<float>(20, 28), first_pixels.at<float>(20, 28));  // beside it: no fringe either
    EXPECT_FLOAT_EQ(result.at<float>(5, 5), (first_pixels.at<float>(5, 5) + second_pixels.at<float>(5, 5)) / 2);
    EXPECT_FLOAT_EQ(result.at<float>(30, 40), (first_pixels.at<float>(30, 40) + second_pixels.at<float>(30, 40)) / 2);
}

TEST_F(StackerTest, ClippingFindsOutliersInAnyPlaneAtTheFramesEdges) {
    // Rows are judged in strips and columns in lanes: corners, the last columns and the rows
    // where one strip ends and the next begins are judged as any other pixel.
    StepStacker stacker(queue, photo);
    stacker.set_align_before_stack(false);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    cv::RNG rng(5);
    const auto noisy = [&rng] {
        auto frame = constant_frame(0, {3, 70, 51});
        rng.fill(frame->data, cv::RNG::NORMAL, 100, 5);
        return frame;
    };
    const auto first = noisy();
    const cv::Mat first_pixels = first->data.clone();
    stacker.step(first);
    const cv::Point outliers[] = {{0, 0}, {50, 69}, {1, 63}, {47, 64}, {50, 30}};
    auto second = noisy();
    for (std::size_t k = 0; k < std::size(outliers); ++k)
        arrays::plane(second->data, static_cast<int>(k % 3)).at<float>(outliers[k]) = 20000.f;
    const cv::Mat second_pixels = second->data.clone();
    stacker.step(second);
    const cv::Mat result = results.last().at(0).value<ImagePtr>()->data;
    for (const cv::Point& outlier : outliers)
        for (int p = 0; p < 3; ++p)
            EXPECT_FLOAT_EQ(arrays::plane(result, p).at<float>(outlier), arrays::plane(first_pixels, p).at<float>(outlier))
                << outlier << " plane " << p;
    const cv::Point clean(25, 40);
    EXPECT_FLOAT_EQ(arrays::plane(result, 1).at<float>(clean),
                    (arrays::plane(first_pixels, 1).at<float>(clean) + arrays::plane(second_pixels, 1).at<float>(clean)) / 2);
}

TEST_F(StackerTest, FirstFrameIsPublishedUnchangedEvenWithoutStars) {
    StepStacker stacker(queue, visual);
    QSignalSpy sizes(&stacker, &Stacker::stack_size_changed_signal);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    const auto frame = constant_frame(7);
    stacker.step(frame);
    ASSERT_EQ(results.count(), 1);
    EXPECT_EQ(results.at(0).at(0).value<ImagePtr>(), frame);
    EXPECT_EQ(sizes.at(0).at(0).toInt(), 1);
}

TEST_F(StackerTest, RejectionsLeaveTheStackUnchangedWithOneWarning) {
    // With the gate on, a starless reference would give way to the next frame instead.
    StackingSettings no_gate;
    no_gate.quality_gate = false;
    StepStacker stacker(queue, visual, no_gate);
    stacker.step(constant_frame(5));
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    stacker.step(constant_frame(5, {8, 10}));  // grey frame in a colour stack
    stacker.step(constant_frame(5));           // no stars to align on
    EXPECT_EQ(results.count(), 0);
    EXPECT_EQ(stacker.size(), 1);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_TRUE(messages.at(0).at(0).toString().endsWith(
        QStringLiteral("Could not stack image FILE : /frames/5.fits : Image dimensions or color don't match stack "
                       "content. New image shape : (8, 10) <=> Reference shape : (3, 8, 10). Image is DISCARDED")));
    EXPECT_TRUE(messages.at(1).at(0).toString().contains(QStringLiteral("WARNING : Could not stack image")));
}

TEST_F(StackerTest, EachFrameGivesItsSlotBackOnceWhateverBecomesOfIt) {
    // Four frames read: a reference, one stacked, one of another shape, and one still waiting.
    // A slot given back twice would let more frames be read than there are places for.
    FrameSlots places(4);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(places.try_acquire(0));
    Stacker stacker(queue, visual, StackingSettings{});
    stacker.set_align_before_stack(false);
    stacker.free_slot_per_item(places);
    stacker.start();
    for (const auto& frame : {constant_frame(10), constant_frame(20), constant_frame(30, {3, 4, 4})}) queue.put(frame);
    QElapsedTimer waited;
    waited.start();
    while (places.in_use() > 1 && waited.elapsed() < 10000) QThread::msleep(5);
    QThread::msleep(100);
    stacker.stop();
    stacker.wait();
    EXPECT_EQ(places.in_use(), 1);
    EXPECT_EQ(stacker.size(), 2);
}

namespace {
// A star field and the same field turned, scaled and shifted, as two grey frames.
struct FieldPair {
    ImagePtr reference;
    ImagePtr moved;
    stelmatch::SimilarityTransform truth;  // reference position -> moved position
};

FieldPair field_pair(double rotation, cv::Point2d shift, double scale = 1.0) {
    const cv::Size size(640, 480);
    const auto stars = stelmatch::testing::random_stars(150, cv::Rect2d(-200, -200, 1040, 880), 7);
    const auto truth = stelmatch::testing::about_centre({320, 240}, rotation, scale, shift);
    FieldPair pair{std::make_shared<Image>(stelmatch::testing::render(size, stars)),
                   std::make_shared<Image>(stelmatch::testing::render(
                       size, stelmatch::testing::transformed(stars, truth), {100.0, 5.0, 1.5, 2})),
                   truth};
    return pair;
}
}  // namespace

TEST_F(StackerTest, RotatedFieldIsAlignedOnTheReferenceAtEveryRatio) {
    // The visual profile accepts the 10 % subset when it holds enough stars; a whole-frame map
    // must come out of it all the same, so the aligned frame lands on the reference.
    for (const RunningProfile* profile :
         {static_cast<const RunningProfile*>(&visual), static_cast<const RunningProfile*>(&photo)}) {
        const FieldPair pair = field_pair(0.05, {12.0, -7.0});
        StepStacker stacker(queue, *profile, with_minimum_match_count(5));
        stacker.set_stacking_mode(StackingMode::sum);
        QSignalSpy results(&stacker, &Stacker::new_result_signal);
        const cv::Mat reference_pixels = pair.reference->data.clone();
        stacker.step(pair.reference);
        stacker.step(pair.moved);
        ASSERT_EQ(results.count(), 2);
        // Sum of the reference and the aligned frame minus the reference: the aligned frame.
        const cv::Mat aligned = results.at(1).at(0).value<ImagePtr>()->data - reference_pixels;
        const cv::Rect inner(80, 80, 480, 320);
        cv::Mat difference;
        cv::absdiff(aligned(inner), reference_pixels(inner), difference);
        // Bright stars are steep: a misplacement of a few tenths of a pixel leaves residues of
        // a good part of their peak, where noise alone stays far below a tenth of it.
        double peak = 0;
        cv::minMaxLoc(reference_pixels(inner), nullptr, &peak);
        double worst = 0;
        cv::minMaxLoc(difference, nullptr, &worst);
        EXPECT_LT(worst, 0.1 * peak);
    }
}

TEST_F(StackerTest, PortraitFrameIsSearchedWhole) {
    // A frame taller than wide, its stars all below row 480: a search cut as for a landscape
    // frame of the same sides would find none.
    const cv::Size portrait(480, 640);
    const auto stars = stelmatch::testing::random_stars(60, cv::Rect2d(20, 500, 440, 120), 11);
    const auto truth = stelmatch::testing::about_centre({240, 320}, 0.0, 1.0, {6.0, -4.0});
    StepStacker stacker(queue, photo, with_minimum_match_count(5));
    stacker.step(std::make_shared<Image>(stelmatch::testing::render(portrait, stars)));
    stacker.step(std::make_shared<Image>(
        stelmatch::testing::render(portrait, stelmatch::testing::transformed(stars, truth), {100.0, 5.0, 1.5, 2})));
    EXPECT_EQ(stacker.size(), 2);
    ASSERT_TRUE(stacker.last_alignment());
    const cv::Point2d back = stacker.last_alignment()->transform(cv::Point2d(246, 556));
    EXPECT_NEAR(back.x, 240, 0.2);
    EXPECT_NEAR(back.y, 560, 0.2);
}

TEST_F(StackerTest, TooFewMatchesNamesCountAndMinimum) {
    const FieldPair pair = field_pair(0.0, {5.0, 5.0});
    StepStacker stacker(queue, photo, with_minimum_match_count(1000));
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    stacker.step(pair.reference);
    stacker.step(pair.moved);
    EXPECT_EQ(stacker.size(), 1);
    ASSERT_GE(messages.count(), 1);
    EXPECT_TRUE(messages.last().at(0).toString().contains(QRegularExpression(
        QStringLiteral(R"(Alignment matches count is lower than configured threshold : \d+ < 1000\.)"))));
}

TEST_F(StackerTest, ResetAtAnyMomentNeverLeavesAHalfResetStack) {
    StepStacker stacker(queue, visual);
    stacker.set_align_before_stack(false);
    std::atomic<bool> done{false};
    std::thread stacking([&] {
        for (int i = 0; i < 300; ++i) stacker.step(constant_frame(float(i % 7), {3, 64, 64}));
        done = true;
    });
    while (!done) {
        stacker.reset();
        std::this_thread::yield();
    }
    stacking.join();
    stacker.reset();
    EXPECT_EQ(stacker.size(), 0);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    const auto first = constant_frame(3, {3, 64, 64});
    stacker.step(first);
    EXPECT_EQ(stacker.size(), 1);
    EXPECT_EQ(results.at(0).at(0).value<ImagePtr>(), first);
}

namespace {
// Twelve grey frames of one star field, each shifted and turned a little against the first,
// with Gaussian sky noise, as a session would receive them; and the noiseless reference.
struct Sequence {
    std::vector<ImagePtr> frames;
    cv::Mat truth;  // the reference frame without noise
};

constexpr float SKY = 100.f;
constexpr float NOISE = 5.f;
const cv::Size FIELD(320, 240);

struct SequenceOptions {
    int trail_frame = -1;  // index of a frame crossed by a bright trail
    int nan_frame = -1;    // index of a frame with a block of NaN in the middle
    std::vector<stelmatch::testing::Star> extra_stars;
    double star_sigma = 1.3;
};

// Signed distance of a reference position from the trail's line y = 0.6·x + 30.
double trail_offset(cv::Point2d position) { return (0.6 * position.x - position.y + 30) / std::sqrt(1.36); }

Sequence make_sequence(const SequenceOptions& options = {}) {
    auto stars = stelmatch::testing::random_stars(90, cv::Rect2d(-40, -40, 400, 320), 11);
    stars.insert(stars.end(), options.extra_stars.begin(), options.extra_stars.end());
    Sequence sequence;
    sequence.truth = stelmatch::testing::render(FIELD, stars, {SKY, 0.0, options.star_sigma, 1});
    cv::RNG rng(5);
    for (int i = 0; i < 12; ++i) {
        const auto truth = i == 0 ? stelmatch::SimilarityTransform()
                                  : stelmatch::testing::about_centre({160, 120}, rng.uniform(-0.004, 0.004), 1.0,
                                                                     {rng.uniform(-9.0, 9.0), rng.uniform(-9.0, 9.0)});
        cv::Mat pixels =
            stelmatch::testing::render(FIELD, stelmatch::testing::transformed(stars, truth),
                                       {SKY, NOISE, options.star_sigma, static_cast<std::uint64_t>(100 + i)});
        if (i == options.trail_frame) {
            // A satellite: about 700 sky sigmas at its core, a Gaussian profile a pixel wide,
            // along trail_offset_from_line = 0 in the reference's coordinates.
            const stelmatch::SimilarityTransform to_reference = truth.inverse();
            for (int y = 0; y < FIELD.height; ++y)
                for (int x = 0; x < FIELD.width; ++x) {
                    const double distance = trail_offset(to_reference(cv::Point2d(x, y)));
                    pixels.at<float>(y, x) += static_cast<float>(3500 * std::exp(-distance * distance / 2));
                }
        }
        if (i == options.nan_frame) pixels(cv::Rect(140, 100, 30, 24)).setTo(std::numeric_limits<float>::quiet_NaN());
        auto frame = std::make_shared<Image>(pixels);
        frame->origin = QStringLiteral("frame %1").arg(i);
        sequence.frames.push_back(frame);
    }
    return sequence;
}

cv::Mat stack_of(const Sequence& sequence, const RunningProfile& profile, std::optional<bool> clipping = std::nullopt) {
    SignalingQueue queue;
    StepStacker stacker(queue, profile, with_minimum_match_count(8));
    if (clipping) stacker.set_sigma_clipping(*clipping);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    for (const ImagePtr& frame : sequence.frames) stacker.step(frame->clone());
    EXPECT_EQ(stacker.size(), static_cast<int>(sequence.frames.size()));
    return results.last().at(0).value<ImagePtr>()->data;
}

const cv::Rect INNER(20, 20, 280, 200);  // covered by every frame
const double STACK_SIGMA = NOISE / std::sqrt(12.0);

// Residual of a stack against the noiseless field, on the sky within region.
cv::Scalar sky_residual(const cv::Mat& stack, const cv::Mat& truth, const cv::Mat& extra_mask = {}) {
    cv::Mat mask = truth(INNER) < SKY + 0.5f;
    if (!extra_mask.empty()) mask &= extra_mask(INNER);
    cv::Scalar mean, deviation;
    cv::meanStdDev(stack(INNER) - truth(INNER), mean, deviation, mask);
    return {mean[0], deviation[0]};
}
}  // namespace

TEST_F(StackerTest, ClippingKeepsTheNoiseAndTheSkyOfThePlainMean) {
    const Sequence sequence = make_sequence();
    // The same profile both times: its warp kernel shapes the noise too.
    const cv::Scalar plain = sky_residual(stack_of(sequence, photo, false), sequence.truth);
    const cv::Scalar clipped = sky_residual(stack_of(sequence, photo), sequence.truth);
    EXPECT_NEAR(clipped[1] / plain[1], 1.0, 0.02);
    EXPECT_LT(std::abs(clipped[0]), 0.1 * STACK_SIGMA);
    EXPECT_LT(std::abs(clipped[0] - plain[0]), 0.05 * STACK_SIGMA);
}

// Each profile's warp kernel reaches the stack: beside undersampled stars the photo profile's
// stack never falls below the lowest pixel of its frames, while the visual profile's bicubic
// warp, quicker, rings below it.
TEST_F(StackerTest, EachProfileWarpsWithItsOwnKernel) {
    const Sequence sequence = make_sequence({.star_sigma = 0.5});
    double lowest = std::numeric_limits<double>::infinity();
    for (const ImagePtr& frame : sequence.frames) {
        double low = 0;
        cv::minMaxLoc(frame->data, &low);
        lowest = std::min(lowest, low);
    }
    double photo_low = 0;
    cv::minMaxLoc(stack_of(sequence, photo)(INNER), &photo_low);
    double visual_low = 0;
    cv::minMaxLoc(stack_of(sequence, visual)(INNER), &visual_low);
    EXPECT_GE(photo_low, lowest);
    EXPECT_LT(visual_low, lowest);
}

TEST_F(StackerTest, ABrightTrailInAnyLaterFrameLeavesNeitherLightNorFringe) {
    for (const int trail_frame : {1, 6, 11}) {
        const Sequence sequence = make_sequence({.trail_frame = trail_frame, .nan_frame = -1, .extra_stars = {}});
        const cv::Mat residual = stack_of(sequence, photo) - sequence.truth;
        // The mean residual on the sky at each distance from the trail, 0 to 8 px on either
        // side: the trail itself and the dark fringe the warp leaves beside it.
        std::map<int, std::pair<double, int>> profile;
        for (int y = INNER.y; y < INNER.br().y; ++y)
            for (int x = INNER.x; x < INNER.br().x; ++x) {
                const int offset = static_cast<int>(std::lround(trail_offset(cv::Point2d(x, y))));
                if (std::abs(offset) > 8 || sequence.truth.at<float>(y, x) >= SKY + 0.5f) continue;
                profile[offset].first += residual.at<float>(y, x);
                profile[offset].second += 1;
            }
        for (const auto& [offset, sum] : profile)
            EXPECT_LT(std::abs(sum.first / sum.second), 0.5 * STACK_SIGMA)
                << "trail in frame " << trail_frame + 1 << ", " << offset << " px from its middle";
    }
}

TEST_F(StackerTest, BordersKeepTheirFluxAndHolesFillIn) {
    // Bright stars 3 to 6 px inside the reference's edges: frames that moved them out of view
    // must not count there.
    const std::vector<cv::Point2d> border_stars{{4, 60}, {6, 180}, {315, 100}, {160, 3}, {220, 236}};
    SequenceOptions options{.trail_frame = -1, .nan_frame = 3, .extra_stars = {}};
    for (const cv::Point2d& position : border_stars) options.extra_stars.push_back({position, 4e4});
    const Sequence sequence = make_sequence(options);
    const cv::Rect whole(cv::Point(0, 0), FIELD);
    for (const RunningProfile* profile :
         {static_cast<const RunningProfile*>(&visual), static_cast<const RunningProfile*>(&photo)}) {
        const cv::Mat stack = stack_of(sequence, *profile);
        for (const cv::Point2d& position : border_stars) {
            const cv::Rect box = cv::Rect(cv::Point(position) - cv::Point(5, 5), cv::Size(11, 11)) & whole;
            const double flux = cv::sum(stack(box) - SKY)[0];
            const double expected = cv::sum(sequence.truth(box) - SKY)[0];
            EXPECT_NEAR(flux / expected, 1.0, 0.03) << "star at " << position.x << ", " << position.y;
        }
        const cv::Rect hole(140, 100, 30, 24);
        EXPECT_TRUE(cv::checkRange(stack(hole)));
        EXPECT_LT(std::abs(cv::mean(stack(hole) - sequence.truth(hole))[0]), 0.5);
    }
}

TEST_F(StackerTest, CountsFollowTheFramesThatHaveData) {
    // Without alignment: a hole in the first frame takes the next frame's value, a hole in a
    // later frame keeps the stack's; the sum stays the frame count times the mean.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        StackingMode mode;
        float expected_in_first_hole, expected_in_second_hole, expected_elsewhere;
    } cases[] = {{StackingMode::mean, 25, 15, 20}, {StackingMode::sum, 75, 45, 60}};
    for (const auto& c : cases) {
        for (const RunningProfile* profile :
             {static_cast<const RunningProfile*>(&visual), static_cast<const RunningProfile*>(&photo)}) {
            StepStacker stacker(queue, *profile);
            stacker.set_align_before_stack(false);
            stacker.set_stacking_mode(c.mode);
            QSignalSpy results(&stacker, &Stacker::new_result_signal);
            auto first = constant_frame(10, {3, 8, 10});
            arrays::plane(first->data, 1).at<float>(2, 2) = nan;
            auto third = constant_frame(30, {3, 8, 10});
            arrays::plane(third->data, 0).at<float>(5, 5) = nan;
            for (const ImagePtr& frame : {first, constant_frame(20, {3, 8, 10}), third}) stacker.step(frame);
            const cv::Mat result = results.last().at(0).value<ImagePtr>()->data;
            for (int k = 0; k < 3; ++k) {
                EXPECT_FLOAT_EQ(arrays::plane(result, k).at<float>(2, 2), c.expected_in_first_hole)
                    << label_of(c.mode).toStdString();
                EXPECT_FLOAT_EQ(arrays::plane(result, k).at<float>(5, 5), c.expected_in_second_hole)
                    << label_of(c.mode).toStdString();
                EXPECT_FLOAT_EQ(arrays::plane(result, k).at<float>(0, 0), c.expected_elsewhere)
                    << label_of(c.mode).toStdString();
            }
        }
    }
}
