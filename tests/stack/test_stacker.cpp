#include "stack/stacker.h"

#include "core/config.h"
#include "core/messaging.h"
#include "model/array_utils.h"
#include "model/data.h"
#include "star_field.h"
#include "temp_home.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace nightloom;

namespace {

// Runs the stacking step synchronously, as the worker thread would.
class StepStacker : public Stacker {
public:
    using Stacker::Stacker;
    void step(const ImagePtr& frame) { _handle_item(frame); }
};

ImagePtr constant_frame(float value, std::vector<int> shape = {3, 8, 10}) {
    auto image = std::make_shared<Image>(arrays::make(shape, CV_32F));
    image->data.setTo(value);
    image->origin = QStringLiteral("FILE : /frames/%1.fits").arg(value);
    return image;
}

float value_at(const ImagePtr& image, int index = 0) { return image->data.ptr<float>()[index]; }

class StackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        config::setup();
        I18n::setup();
    }
    TempHome home;
    SignalingQueue queue;
    VisualProfile visual;
    PhotoProfile photo;
};

}  // namespace

TEST_F(StackerTest, ModeArithmeticWithoutAlignment) {
    const struct {
        const QString* mode;
        std::vector<float> expected;
    } cases[] = {{&I18n::STACKING_MODE_MEAN, {10, 15, 20}}, {&I18n::STACKING_MODE_SUM, {10, 30, 60}}};
    for (const auto& c : cases) {
        StepStacker stacker(queue, visual);
        stacker.set_align_before_stack(false);
        stacker.set_stacking_mode(*c.mode);
        QSignalSpy results(&stacker, &Stacker::new_result_signal);
        for (float value : {10.f, 20.f, 30.f}) stacker.step(constant_frame(value));
        ASSERT_EQ(results.count(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(value_at(results.at(i).at(0).value<ImagePtr>()), c.expected[i]) << c.mode->toStdString();
        EXPECT_EQ(stacker.size(), 3);
    }
}

TEST_F(StackerTest, SigmaClippingStartsWithTheFourthFrame) {
    StepStacker stacker(queue, photo);
    stacker.set_align_before_stack(false);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    for (float value : {10.f, 12.f, 8.f}) stacker.step(constant_frame(value, {6, 5}));
    const float mean_of_three = value_at(results.last().at(0).value<ImagePtr>());
    EXPECT_FLOAT_EQ(mean_of_three, 10.f);
    auto outlier = constant_frame(10.f, {6, 5});
    outlier->data.at<float>(2, 3) = 60000.f;  // far above mean + 4 sigma
    stacker.step(outlier);
    const auto result = results.last().at(0).value<ImagePtr>();
    EXPECT_FLOAT_EQ(result->data.at<float>(2, 3), mean_of_three);
    EXPECT_FLOAT_EQ(result->data.at<float>(0, 0), 10.f);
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
    StepStacker stacker(queue, visual);
    stacker.step(constant_frame(5));
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    QSignalSpy results(&stacker, &Stacker::new_result_signal);
    stacker.step(constant_frame(5, {8, 10}));  // grey frame in a colour stack
    stacker.step(constant_frame(5));           // no stars to align on
    stacker.set_align_before_stack(false);
    stacker.set_stacking_mode(QStringLiteral("median"));
    stacker.step(constant_frame(5));
    EXPECT_EQ(results.count(), 0);
    EXPECT_EQ(stacker.size(), 1);
    ASSERT_EQ(messages.count(), 3);
    EXPECT_TRUE(messages.at(0).at(0).toString().endsWith(
        QStringLiteral("Could not stack image FILE : /frames/5.fits : Image dimensions or color don't match stack "
                       "content. New image shape : (8, 10) <=> Reference shape : (3, 8, 10). Image is DISCARDED")));
    EXPECT_TRUE(messages.at(1).at(0).toString().contains(QStringLiteral("WARNING : Could not stack image")));
    EXPECT_TRUE(messages.at(2).at(0).toString().contains(QStringLiteral("Unsupported stacking mode : median")));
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
                   std::make_shared<Image>(stelmatch::testing::render(size, stelmatch::testing::transformed(stars, truth),
                                                                      {100.0, 5.0, 1.5, 2})),
                   truth};
    return pair;
}
}  // namespace

TEST_F(StackerTest, RotatedFieldIsAlignedOnTheReferenceAtEveryRatio) {
    // The visual profile accepts the 10 % subset when it holds enough stars; a whole-frame map
    // must come out of it all the same, so the aligned frame lands on the reference.
    config::set_minimum_match_count(5);
    for (const RunningProfile* profile : {static_cast<const RunningProfile*>(&visual), static_cast<const RunningProfile*>(&photo)}) {
        const FieldPair pair = field_pair(0.05, {12.0, -7.0});
        StepStacker stacker(queue, *profile);
        stacker.set_stacking_mode(I18n::STACKING_MODE_SUM);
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

TEST_F(StackerTest, TooFewMatchesNamesCountAndMinimum) {
    config::set_minimum_match_count(1000);
    const FieldPair pair = field_pair(0.0, {5.0, 5.0});
    StepStacker stacker(queue, photo);
    QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
    stacker.step(pair.reference);
    stacker.step(pair.moved);
    EXPECT_EQ(stacker.size(), 1);
    ASSERT_GE(messages.count(), 1);
    EXPECT_TRUE(messages.last().at(0).toString().contains(
        QRegularExpression(QStringLiteral(R"(Alignment matches count is lower than configured threshold : \d+ < 1000\.)"))));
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
