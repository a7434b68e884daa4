/*
 * Simulated nights are run through a StepStacker to check which frames its quality gate keeps out,
 * the reasons it gives and what the stack holds afterwards. night_frame renders a frame from its
 * index and a Trouble, and step() takes the frames in order, because the first starts as the
 * reference for those after it. A QSignalSpy records the emitted FrameReports, reports_of unpacks
 * them, and a FrameLog brings them down to one entry per frame where final verdicts matter. Random
 * seeds come from the frame index, so two stackers can be fed equal frames and their stacks
 * compared pixel for pixel.
 */
#include "step_stacker.h"

#include "core/messaging.h"
#include "stack/frame_measures.h"
#include "star_field.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace nightloom;

namespace {

constexpr double STAR_SIGMA = 1.5;
constexpr double FWHM_PER_SIGMA = 2.3548200450309493;
// night_frame turns its stars about {240, 180}, the middle of this size, and draws them from an
// area fitted to it; a change here needs both changed too.
const cv::Size FIELD(480, 360);

// What happens to one frame of a simulated night.
struct Trouble {
    double star_sigma = STAR_SIGMA;  // seeing or focus
    double transmission = 1.0;       // a cloud dims the stars...
    double sky = 100.0;              // ...and, lit by a town, brightens the sky
    bool other_field = false;        // the mount slewed, or has not settled yet
    bool trail = false;              // a satellite
    double smear = 0;                // pixels the stars ran during the exposure: wind, a bumped mount
};

// The same index and trouble give the same pixels. The index alone seeds the motion and the noise,
// so a blurred frame 4 lies exactly where a clear frame 4 would.
ImagePtr night_frame(int index, const Trouble& trouble) {
    // Stars are drawn up to 40 px beyond each edge, so a shift of a few pixels brings new stars
    // into view, not an empty border. A transmission of 0.3 turns the flux range 3e3 to 3e5 into
    // 9e2 to 9e4. Seed 99 gives a sky unrelated to that of seed 11, so such a frame has nothing to
    // align on.
    const auto stars =
        stelmatch::testing::random_stars(160, cv::Rect2d(-40, -40, 560, 440), trouble.other_field ? 99 : 11,
                                         3e3 * trouble.transmission, 3e5 * trouble.transmission);
    cv::RNG rng(static_cast<std::uint64_t>(index + 1));
    // Frame 0 is moved as well, so two frames can lie up to about 12 px apart on each axis and
    // 0.006 rad apart in rotation.
    const auto moved = stelmatch::testing::about_centre({240, 180}, rng.uniform(-0.003, 0.003), 1.0,
                                                        {rng.uniform(-6.0, 6.0), rng.uniform(-6.0, 6.0)});
    cv::Mat pixels =
        stelmatch::testing::render(FIELD, stelmatch::testing::transformed(stars, moved),
                                   {trouble.sky, 5.0, trouble.star_sigma, static_cast<std::uint64_t>(50 + index)});
    if (trouble.smear > 0) {
        // The same sky run along a line: the light of each star spread over it, the noise once.
        constexpr int STEPS = 24;
        // The light is summed here without sky or noise. Averaging 24 noisy renders instead would
        // cut the noise to about a fifth and make the smeared frame look cleaner than the others.
        cv::Mat run = cv::Mat::zeros(FIELD, CV_32F);
        for (int step = 0; step < STEPS; ++step) {
            // Dividing by STEPS - 1 makes the run reach its full length: step 0 gives 0 and step
            // 23 gives smear itself. With the 0.6 slope below, a smear of 14 covers about 16 px on
            // the diagonal.
            const double along = trouble.smear * step / (STEPS - 1);
            const auto shifted = stelmatch::testing::about_centre({240, 180}, 0.0, 1.0, {along, 0.6 * along});
            run += stelmatch::testing::render(
                       FIELD, stelmatch::testing::transformed(stelmatch::testing::transformed(stars, moved), shifted),
                       {0.0, 0.0, trouble.star_sigma, 1}) /
                   STEPS;
        }
        // This replaces the unsmeared render, with the noise seed that a clear frame of this index
        // has.
        pixels = run + stelmatch::testing::render(
                           FIELD, {}, {trouble.sky, 5.0, trouble.star_sigma, static_cast<std::uint64_t>(50 + index)});
    }
    // The line drops one row every three columns, from row 100 to row 259 at the right edge. With
    // two rows either side it stays within the 360 rows of FIELD, which matters because at() does
    // not check bounds in release builds. Its light falls from 3000 at the middle to about 406 two
    // rows away.
    if (trouble.trail)
        for (int x = 0; x < FIELD.width; ++x)
            for (int dy = -2; dy <= 2; ++dy)
                pixels.at<float>(100 + x / 3 + dy, x) += static_cast<float>(3000 * std::exp(-dy * dy / 2.0));
    auto frame = std::make_shared<Image>(pixels);
    // The index is padded to two digits, as in frame_03.fits. The tests read it back from a fixed
    // position in the name, so a night must stay below 100 frames.
    frame->ticket = QStringLiteral("/night/frame_%1.fits").arg(index, 2, 10, QLatin1Char('0'));
    frame->origin = QStringLiteral("FILE : ") + *frame->ticket;
    return frame;
}

// Reports come back in the order they were emitted, read from the first argument of each signal.
std::vector<FrameReport> reports_of(QSignalSpy& spy) {
    std::vector<FrameReport> reports;
    for (const QList<QVariant>& signal : spy) reports.push_back(signal.at(0).value<FrameReport>());
    return reports;
}

// GoogleTest builds a new fixture for each test, so no queue or profile state passes from one test
// to the next.
class QualityGateTest : public ::testing::Test {
protected:
    const StackingSettings settings = with_minimum_match_count(10);
    SignalingQueue queue;
    VisualProfile visual;
    PhotoProfile photo;
};

}  // namespace

// Each case runs ten frames through a new stacker and compares the final verdicts as sets, so a
// good frame kept out fails the test just as a bad frame let in does.
TEST_F(QualityGateTest, KeepsOutExactlyTheBadFramesOfANight) {
    struct Case {
        const char* name;
        std::map<int, Trouble> troubles;  // by frame; the others are clear
        std::set<int> rejected;           // kept out by the gate, or a reference it replaced
        std::set<int> failed;             // could not be aligned
    };
    // Some cases differ only in degree: a smear of 14 px can still be aligned and is rejected by
    // the gate, while 120 px fails at alignment. In the last case frame 0 shows another field, so
    // frame 1 fails against it; frame 0 is then given up, and eight frames remain stacked.
    const std::vector<Case> cases{
        {"focus drifts away", {{5, {.star_sigma = 3.0}}, {6, {.star_sigma = 3.4}}}, {5, 6}, {}},
        {"a cloud passes", {{4, {.transmission = 0.1, .sky = 400}}}, {4}, {}},
        // Thin clouds under a dark sky: the stars fade, the sky barely moves.
        {"a passing cloud lets 30 % through", {{4, {.transmission = 0.3, .sky = 110}}}, {4}, {}},
        {"a passing cloud lets 8 % through", {{5, {.transmission = 0.08, .sky = 115}}}, {5}, {}},
        {"a cloudy first frame", {{0, {.transmission = 0.3, .sky = 110}}}, {0}, {}},
        {"a lit haze", {{7, {.sky = 260}}}, {7}, {}},
        {"a satellite is no bad frame", {{3, {.trail = true}}}, {}, {}},
        {"the mount slews away", {{6, {.other_field = true}}}, {}, {6}},
        {"wind shakes the mount", {{3, {.smear = 14}}}, {3}, {}},
        {"a bumped mount", {{3, {.smear = 120}}}, {}, {3}},
        {"a blurred first frame", {{0, {.star_sigma = 3.6}}}, {0}, {}},
        {"a first frame taken before the mount settled", {{0, {.other_field = true}}}, {0}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepStacker stacker(queue, photo, settings);
        QSignalSpy spy(&stacker, &Stacker::frame_reported_signal);
        for (int i = 0; i < 10; ++i) {
            const auto trouble = c.troubles.find(i);
            stacker.step(night_frame(i, trouble == c.troubles.end() ? Trouble{} : trouble->second));
        }
        FrameLog log;
        for (const FrameReport& report : reports_of(spy)) log.add(report);
        // One entry per frame is required even where the first frame's verdict changes after later
        // frames have been seen.
        ASSERT_EQ(log.reports().size(), 10U);
        std::set<int> rejected;
        std::set<int> failed;
        for (std::size_t i = 0; i < log.reports().size(); ++i) {
            const FrameReport& report = log.reports()[i];
            // In "frame_03.fits" the two digits start at position 6, which gives 3.
            const int index = report.frame.mid(6, 2).toInt();
            if (report.verdict == FrameVerdict::rejected) rejected.insert(index);
            if (report.verdict == FrameVerdict::failed) failed.insert(index);
            if (report.verdict == FrameVerdict::rejected || report.verdict == FrameVerdict::failed) {
                EXPECT_FALSE(report.reason.isEmpty());
            }
            const auto trouble = c.troubles.find(index);
            // Both smeared cases must name the trailing, whether the frame was rejected by the
            // gate or failed to align.
            if (trouble != c.troubles.end() && trouble->second.smear > 0) {
                EXPECT_TRUE(report.reason.contains(QStringLiteral("trailed"))) << report.reason.toStdString();
            }
        }
        EXPECT_EQ(rejected, c.rejected);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(stacker.size(), 10 - static_cast<int>(c.rejected.size() + c.failed.size()));
        EXPECT_EQ(log.accepted_count(), stacker.size());
    }
}

TEST_F(QualityGateTest, AFirstFrameTooPoorInStarsGivesWayToTheFirstThatCanBeAlignedOn) {
    // No light at all passes, so only the sky level and its noise are left.
    const auto starless = [](int index) { return night_frame(index, {.transmission = 0.0}); };
    const auto zero_filled = [](int index) {
        ImagePtr frame = night_frame(index, {});
        // Only the pixels are cleared: the ticket stays, so the messages can still name the frame.
        // Unlike the starless frame, this one has no noise either.
        frame->data.setTo(0);
        return frame;
    };
    struct Case {
        const char* name;
        std::function<ImagePtr(int)> bad;
        int bad_frames;  // at the start of the night
    };
    const std::vector<Case> cases{
        {"clouds, or the lens cap", starless, 1},
        {"read while still zero-filled", zero_filled, 1},
        {"two such frames before the sky clears", starless, 2},
    };
    for (const Case& c : cases) {
        for (const RunningProfile* profile : std::initializer_list<const RunningProfile*>{&visual, &photo}) {
            // A reference without enough stars must be replaced even with the gate off, since
            // nothing could ever be aligned on it.
            for (const bool gate : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (profile == &photo ? ", photo" : ", visual") +
                             (gate ? ", gate on" : ", gate off"));
                StackingSettings chosen = settings;
                chosen.quality_gate = gate;
                StepStacker stacker(queue, *profile, chosen);
                QSignalSpy spy(&stacker, &Stacker::frame_reported_signal);
                // Created anew for each run, so the count below covers this run's messages alone.
                QSignalSpy messages(&MESSAGE_HUB, &MessageHub::message_signal);
                for (int i = 0; i < 6; ++i) stacker.step(i < c.bad_frames ? c.bad(i) : night_frame(i, {}));

                EXPECT_EQ(stacker.size(), 6 - c.bad_frames) << "every good frame is stacked";
                FrameLog log;
                for (const FrameReport& report : reports_of(spy)) log.add(report);
                ASSERT_EQ(log.reports().size(), 6U);
                const FrameReport& first = log.reports()[0];
                EXPECT_EQ(first.verdict, FrameVerdict::rejected);
                EXPECT_TRUE(first.reason.contains(QStringLiteral("too few to align on"))) << first.reason.toStdString();
                // Only the first frame was ever the reference. With two bad frames, frame 0 ends
                // rejected, frame 1 failed and frame 2 the reference, leaving four of six stacked.
                for (int i = 1; i < c.bad_frames; ++i) EXPECT_EQ(log.reports()[i].verdict, FrameVerdict::failed);
                EXPECT_EQ(log.reports()[c.bad_frames].verdict, FrameVerdict::reference);
                EXPECT_EQ(log.accepted_count(), stacker.size());
                // The replacement must be announced exactly once, with the names of both the old
                // and the new reference.
                int named = 0;
                for (const QList<QVariant>& message : messages)
                    named += message.at(0).toString().contains(
                        QStringLiteral("Reference image frame_00.fits is replaced by frame_%1.fits")
                            .arg(c.bad_frames, 2, 10, QLatin1Char('0')));
                EXPECT_EQ(named, 1);
            }
        }
    }
    // A frame without stars later in the night is only a frame that fails: the reference stays.
    StepStacker stacker(queue, visual, settings);
    for (int i = 0; i < 4; ++i) stacker.step(i == 2 ? starless(i) : night_frame(i, {}));
    EXPECT_EQ(stacker.size(), 3);
}

// A quick look at the sky must not be spoilt by a blurred frame either: both profiles gate
// unless the settings switch it off, and with the default limits a clear night stays whole.
TEST_F(QualityGateTest, BothProfilesGateUnlessTheSettingsSwitchItOff) {
    // The casts give both addresses one type; without them the type of the braced list could not
    // be deduced.
    for (const RunningProfile* profile :
         {static_cast<const RunningProfile*>(&visual), static_cast<const RunningProfile*>(&photo)})
        for (const std::optional<bool> setting :
             {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
            StackingSettings chosen = settings;
            chosen.quality_gate = setting;
            StepStacker clear_night(queue, *profile, chosen);
            for (int i = 0; i < 6; ++i) clear_night.step(night_frame(i, {}));
            EXPECT_EQ(clear_night.size(), 6);
            StepStacker with_a_blur(queue, *profile, chosen);
            for (int i = 0; i < 6; ++i)
                with_a_blur.step(night_frame(i, i == 4 ? Trouble{.star_sigma = 3.2} : Trouble{}));
            // An unset option counts as on. With the gate off all six frames are stacked, which
            // shows that the blurred frame can be aligned and that only the gate keeps it out.
            EXPECT_EQ(with_a_blur.size(), setting.value_or(true) ? 5 : 6);
        }
}

TEST_F(QualityGateTest, FiguresOfEachFrame) {
    StepStacker stacker(queue, photo, settings);
    QSignalSpy spy(&stacker, &Stacker::frame_reported_signal);
    stacker.step(night_frame(0, {}));
    // Stars a third wider than the reference's are still within the default limits, so this frame
    // is accepted.
    stacker.step(night_frame(1, {.star_sigma = 2.0}));
    const std::vector<FrameReport> reports = reports_of(spy);
    ASSERT_EQ(reports.size(), 2U);
    const FrameQuality& reference = reports[0].quality;
    EXPECT_EQ(reports[0].verdict, FrameVerdict::reference);
    // The reference is not aligned on anything, so it has no match count, rather than a count of
    // zero.
    EXPECT_FALSE(reference.match_count);
    const FrameQuality& frame = reports[1].quality;
    EXPECT_EQ(reports[1].verdict, FrameVerdict::accepted);
    // The render samples its Gaussians at pixel centres: the pixels' own width is not in them.
    for (const auto& [quality, sigma] : {std::pair{reference, STAR_SIGMA}, std::pair{frame, 2.0}}) {
        ASSERT_TRUE(quality.fwhm);
        // 1/12 is the variance of a box one pixel wide. For a sigma of 1.5 the expected width is
        // 2.3548 · sqrt(2.25 - 0.0833), about 3.47 px; for 2.0 it is about 4.66 px.
        const double truth = FWHM_PER_SIGMA * std::sqrt(sigma * sigma - 1.0 / 12);
        EXPECT_NEAR(*quality.fwhm, truth, 0.05 * truth);
        EXPECT_LT(*quality.eccentricity, 0.2);
        // A grey frame has one plane, hence one background and one noise figure.
        ASSERT_EQ(quality.background.size(), 1U);
        EXPECT_NEAR(quality.background[0], 100.0, 1.0);
        EXPECT_NEAR(quality.noise[0], 5.0, 1.0);  // star wings in a dense field add a little
        EXPECT_GE(quality.star_count, 30);
    }
    // Transparency is measured against the reference, so the reference's own is exactly 1.
    EXPECT_EQ(reference.transparency, 1.0);
    ASSERT_TRUE(frame.transparency);
    // Blur spreads the light of a star without removing any, so the wider stars must not read as a
    // cloud.
    EXPECT_NEAR(*frame.transparency, 1.0, 0.03);
    ASSERT_TRUE(frame.match_count && frame.shift_x && frame.rotation);
    EXPECT_GE(*frame.match_count, 10);
    // This limit suits the fixed seeds of frames 0 and 1; other pairs may lie further apart.
    EXPECT_LT(std::abs(*frame.shift_x), 7.0);
    EXPECT_LT(std::abs(*frame.rotation), 0.2);
    // Without a pixel size and focal length there is no scale to turn pixels into arcseconds.
    EXPECT_FALSE(frame.fwhm_arcsec);

    // With the optics known, sizes on the sky: 3.76 µm pixels behind 500 mm, 1.551"/px.
    StackingSettings settings = stacker.settings();
    // The scale is 206.265 · 3.76 / 500, about 1.5511 arcseconds per pixel.
    settings.optics = {3.76, 500};
    stacker.set_settings(settings);
    stacker.step(night_frame(2, {}));
    const FrameQuality& known = reports_of(spy).back().quality;
    ASSERT_TRUE(known.fwhm_arcsec);
    EXPECT_NEAR(*known.fwhm_arcsec, *known.fwhm * 1.5511, 0.001);

    // Through a cloud that takes half the light, and the gate says so.
    stacker.step(night_frame(3, {.transmission = 0.5}));
    const FrameReport clouded = reports_of(spy).back();
    ASSERT_TRUE(clouded.quality.transparency);
    EXPECT_NEAR(*clouded.quality.transparency, 0.5, 0.03);
    EXPECT_EQ(clouded.verdict, FrameVerdict::rejected);
    // The text must show 0.50 after rounding, which is stricter than the 3 % allowed for the
    // figure above.
    EXPECT_TRUE(clouded.reason.contains(QStringLiteral("0.50 of their light in the reference")))
        << clouded.reason.toStdString();
}

TEST_F(QualityGateTest, TheStarCountIsEveryStarThere) {
    // A rich field: far more stars than any registration uses, a few of them blended.
    const auto stars = stelmatch::testing::random_stars(400, cv::Rect2d(0, 0, 480, 360), 5, 4e3, 4e4);
    Image frame(stelmatch::testing::render(FIELD, stars, {100.0, 5.0, STAR_SIGMA, 3}));
    const int counted = measure_frame(frame, frame.data, {}, {}).star_count;
    // Blends may hide up to a fifth of the 400 stars, while the upper limit catches noise peaks
    // counted as stars.
    EXPECT_GT(counted, 320);
    EXPECT_LE(counted, 400);
}

TEST_F(QualityGateTest, DroppingTheLastFrameGivesBackThePreviousStackExactly) {
    StackingSettings gated = settings;
    // The gate is set explicitly because the test needs the clouded frame 5 to be kept out.
    gated.quality_gate = true;
    for (const StackingMode mode : {StackingMode::mean, StackingMode::sum}) {
        SCOPED_TRACE(label_of(mode).toStdString());
        // Frames 0, 1, 2, then 3 taken out again and 4 stacked, against 0, 1, 2, 4 straight.
        StepStacker dropped(queue, visual, gated);
        StepStacker straight(queue, visual, gated);
        dropped.set_stacking_mode(mode);
        straight.set_stacking_mode(mode);
        for (int i = 0; i < 3; ++i) {
            dropped.step(night_frame(i, {}));
            straight.step(night_frame(i, {}));
        }
        // Copying a cv::Mat shares its pixels, so a clone is needed to hold the stack as it is
        // now.
        const cv::Mat before = dropped.last_stack()->data.clone();
        dropped.step(night_frame(3, {}));
        // A frame kept out after it changes nothing of what the drop gives back.
        dropped.step(night_frame(5, {.transmission = 0.1, .sky = 400}));
        // Frames 0 to 3 are in and frame 5 is not; had it been stacked, the drop would take out
        // the wrong frame.
        ASSERT_EQ(dropped.size(), 4);
        ASSERT_TRUE(dropped.can_drop_last_frame());
        ASSERT_TRUE(dropped.drop_last_frame());
        EXPECT_EQ(dropped.size(), 3);
        // A largest difference of zero means every pixel is identical, which leaves no room for
        // the rounding error of subtracting a frame from a sum.
        EXPECT_EQ(cv::norm(dropped.last_stack()->data, before, cv::NORM_INF), 0.0);
        // One frame back only.
        EXPECT_FALSE(dropped.can_drop_last_frame());
        EXPECT_FALSE(dropped.drop_last_frame());
        dropped.step(night_frame(4, {}));
        straight.step(night_frame(4, {}));
        // The stack must also go on as if frame 3 had never come: any weight or count left behind
        // would show once frame 4 is added.
        EXPECT_EQ(cv::norm(dropped.last_stack()->data, straight.last_stack()->data, cv::NORM_INF), 0.0);
    }
    // The reference alone dropped leaves an empty stack, which the next frame starts again.
    StepStacker stacker(queue, visual, gated);
    stacker.step(night_frame(0, {}));
    ASSERT_TRUE(stacker.drop_last_frame());
    EXPECT_EQ(stacker.size(), 0);
    // An empty stack gives a null image, not the pixels of the dropped reference.
    EXPECT_FALSE(stacker.last_stack());
    stacker.step(night_frame(1, {}));
    EXPECT_EQ(stacker.size(), 1);
}
