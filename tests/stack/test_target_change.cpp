// A stack per target: frames that name another target, or point beyond the field, start a
// stack of their own; dithers, a rough mount and frames that tell nothing keep to the stack.
#include "step_stacker.h"

#include "star_field.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

using namespace nightloom;

namespace {

const cv::Size FRAME_SIZE(180, 140);
// 3.76 um pixels at 400 mm: 1.94 arcseconds a pixel, the field's 180 pixels 0.097 degrees.
constexpr double PIXEL_UM = 3.76;
constexpr double FOCAL_MM = 400;

// The cases fill this by position, so field order matters: {7, nullptr, ORION, false} is sky 7,
// unnamed, pointed at ORION, without optics. Which stars are drawn depends on sky, not on
// pointing, so a case has to change both to show a real move.
struct Frame {
    std::uint64_t sky;  // the stars: another seed is another part of the sky
    const char* object = nullptr;
    std::optional<std::pair<double, double>> pointing = {};
    bool optics = true;  // XPIXSZ and FOCALLEN in the header
    const char* filter = nullptr;
};

// index carries the stars a little further each time and reseeds the noise: frame 0 is unmoved,
// frame 3 is turned by 0.006 radians about the centre and shifted by (2.1, -1.2) pixels.
ImagePtr frame_of(const Frame& f, int index) {
    using namespace stelmatch::testing;
    const auto stars = random_stars(70, cv::Rect2d(0, 0, FRAME_SIZE.width, FRAME_SIZE.height), f.sky);
    const auto moved = transformed(stars, about_centre({90, 70}, 0.002 * index, 1.0, {0.7 * index, -0.4 * index}));
    auto image = std::make_shared<Image>(render(FRAME_SIZE, moved, {100.0, 5.0, 1.5, static_cast<std::uint64_t>(index + 1)}));
    image->ticket = QStringLiteral("/scan/frame-%1.fits").arg(index);
    image->origin = QStringLiteral("FILE : ") + *image->ticket;
    image->exposure_time = 30;
    // A null name leaves the image's own default in place, as if the header lacked the entry.
    if (f.object) image->object_name = QLatin1String(f.object);
    if (f.filter) image->filter = QLatin1String(f.filter);
    if (f.pointing) std::tie(image->pointing_ra_deg, image->pointing_dec_deg) = *f.pointing;
    if (f.optics) {
        image->pixel_size_um = PIXEL_UM;
        image->focal_length_mm = FOCAL_MM;
    }
    return image;
}

class TargetChangeTest : public ::testing::Test {
protected:
    StackingSettings settings() const {
        StackingSettings settings;
        settings.quality_gate = false;
        return settings;
    }
    // The stackers are built from these and are locals of the test bodies, so the fixture's
    // members outlive them.
    SignalingQueue queue;
    PhotoProfile photo;
};

// Right ascension and declination in degrees, from which the expected texts follow: 83.82 / 15 =
// 5.588 hours, or 05h 35m 16.8s, and -5.39 degrees is -05° 23′ 24″.
constexpr std::pair<double, double> ORION{83.82, -5.39};
constexpr std::pair<double, double> ORION_DITHERED{83.84, -5.36};   // 0.036 degrees away
// Beyond the 0.097 degree field that the optics give but within the degree assumed without them,
// so this is a new target in the mixed case and a dither in the one without a scale.
constexpr std::pair<double, double> ORION_HALF_DEGREE{83.82, -4.89};
constexpr std::pair<double, double> ORION_TWO_DEGREES{83.82, -3.39};
constexpr std::pair<double, double> ANDROMEDA{10.68, 41.27};

}  // namespace

TEST_F(TargetChangeTest, SequencesOfNamesAndPointingsStartAStackPerTarget) {
    // A case's first frame begins a stack without counting as a new target, so reasons and
    // set_aside hold one entry for each later change. In the mixed case frame 2 keeps the name but
    // lies 0.5 degrees off, and frame 4 brings another name: two changes, with frames 4 and 5 in
    // the last stack.
    const struct {
        const char* what;
        std::vector<Frame> frames;
        std::vector<QString> reasons;  // of the frames that began a new target, in order
        std::vector<QString> set_aside;  // the finished targets' names
        int final_size;
    } cases[] = {
        {"another OBJECT",
         {{7, "M 42"}, {7, "M 42"}, {8, "M 31"}, {8, "M 31"}},
         {QStringLiteral("a new target: M 31")},
         {QStringLiteral("M 42")},
         2},
        {"an unnamed move beyond the field",
         {{7, nullptr, ORION}, {7, nullptr, ORION}, {8, nullptr, ANDROMEDA}, {8, nullptr, ANDROMEDA}},
         {QStringLiteral("a new target at RA 00h 42m 43.2s Dec +41° 16′ 12″")},
         {QStringLiteral("RA 05h 35m 16.8s Dec -05° 23′ 24″")},
         2},
        {"a dither within the field",
         {{7, nullptr, ORION}, {7, nullptr, ORION_DITHERED}, {7, nullptr, ORION}},
         {},
         {},
         3},
        {"no scale: a degree is taken for the field",
         {{7, nullptr, ORION, false}, {7, nullptr, ORION_HALF_DEGREE, false}, {8, nullptr, ORION_TWO_DEGREES, false}},
         {QStringLiteral("a new target at RA 05h 35m 16.8s Dec -03° 23′ 24″")},
         {QStringLiteral("RA 05h 35m 16.8s Dec -05° 23′ 24″")},
         1},
        {"a filter's stack, begun on the one reference, keeps its pointing",
         {{7, nullptr, ORION, true, "L"}, {7, nullptr, ORION, true, "R"}, {8, nullptr, ANDROMEDA, true, "R"}},
         {QStringLiteral("a new target at RA 00h 42m 43.2s Dec +41° 16′ 12″")},
         {QStringLiteral("RA 05h 35m 16.8s Dec -05° 23′ 24″")},
         1},
        {"the next target's first frame through a filter not yet met",
         {{7, nullptr, ORION, true, "L"}, {7, nullptr, ORION, true, "L"}, {8, nullptr, ANDROMEDA, true, "R"}},
         {QStringLiteral("a new target at RA 00h 42m 43.2s Dec +41° 16′ 12″")},
         {QStringLiteral("RA 05h 35m 16.8s Dec -05° 23′ 24″")},
         1},
        {"mixed: the same name moved, then a name without a pointing",
         {{7, "M 42", ORION},
          {7, nullptr, ORION_DITHERED},
          {8, "M 42", ORION_HALF_DEGREE},
          {8, nullptr, ORION_HALF_DEGREE},
          {9, "M 31"},
          {9, nullptr}},
         {QStringLiteral("a new target: M 42"), QStringLiteral("a new target: M 31")},
         {QStringLiteral("M 42"), QStringLiteral("M 42")},
         2},
    };
    for (const auto& c : cases) {
        StepStacker stacker(queue, photo, settings());
        QSignalSpy changes(&stacker, &Stacker::target_changed_signal);
        std::vector<QString> reasons;
        for (std::size_t index = 0; index < c.frames.size(); ++index) {
            stacker.step(frame_of(c.frames[index], static_cast<int>(index)));
            // The lines below dereference the report, so a missing one must end the test here.
            ASSERT_TRUE(stacker.last_report()) << c.what;
            // This holds for a frame that begins a target too, though its stars would not align
            // with the stack before it.
            EXPECT_TRUE(is_stacked(stacker.last_report()->verdict)) << c.what << " frame " << index;
            if (stacker.last_report()->reason.startsWith(QStringLiteral("a new target")))
                reasons.push_back(stacker.last_report()->reason);
        }
        EXPECT_EQ(reasons, c.reasons) << c.what;
        // The loop reads one emission for each expected name, so the counts must agree before at()
        // is called.
        ASSERT_EQ(changes.count(), static_cast<int>(c.set_aside.size())) << c.what;
        for (std::size_t change = 0; change < c.set_aside.size(); ++change)
            EXPECT_EQ(target_name(changes.at(static_cast<int>(change)).at(0).value<SavedStack>()), c.set_aside[change])
                << c.what;
        EXPECT_EQ(stacker.size(), c.final_size) << c.what;
    }
}

// Only two pointings tell a move: a frame of another field fails to align, as without them.
TEST_F(TargetChangeTest, AFrameOfAnotherFieldFailsAsBeforeWhenOneOfThePointingsIsUnknown) {
    // The pointing is missing first from the moved frame, then from the reference. No frame is
    // named either, so nothing announces the move and sky 8 is left to fail against the stars of
    // sky 7.
    const std::pair<Frame, Frame> cases[] = {{{7, nullptr, ORION}, {8}}, {{7}, {8, nullptr, ANDROMEDA}}};
    for (const auto& [reference, moved] : cases) {
        StepStacker stacker(queue, photo, settings());
        QSignalSpy changes(&stacker, &Stacker::target_changed_signal);
        stacker.step(frame_of(reference, 0));
        stacker.step(frame_of(moved, 1));
        EXPECT_EQ(stacker.last_report()->verdict, FrameVerdict::failed);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(stacker.size(), 1);
    }
}

// Half a degree is within the field a degree wide that is assumed without a scale, and beyond
// the tenth of a degree that the solved field shows; a solve of a reference gone changes nothing.
TEST_F(TargetChangeTest, TheSolvedFieldTellsTheNextTargetByItsCentreAndSize) {
    for (const bool solved_reference_is_the_stacks : {true, false}) {
        StepStacker stacker(queue, photo, settings());
        const ImagePtr reference = frame_of({7, nullptr, ORION, false}, 0);
        stacker.step(reference);
        // The ticket ties a solve to its frame: /scan/frame-0.fits is the stack's reference, while
        // the other path belongs to no frame stepped here.
        const QString solved = solved_reference_is_the_stacks ? *reference->ticket : QStringLiteral("/scan/other.fits");
        // The solve repeats the header's centre, so only the size is new: the next frame, 0.5
        // degrees away, is outside 0.1 degrees but inside a degree. It has to be noted before that
        // frame is stepped.
        stacker.note_solved_field(solved, {ORION.first, ORION.second, 0.1, false});
        stacker.step(frame_of({8, nullptr, ORION_HALF_DEGREE, false}, 1));
        EXPECT_EQ(stacker.last_report()->reason.startsWith(QStringLiteral("a new target at")),
                  solved_reference_is_the_stacks);
    }
}
