// A stack continued on another night, the camera turned a quarter and pointed a little elsewhere:
// from a saved session or from the linear FITS stack of the first night, the new frames land on
// the first night's stars, and the stack goes on as one stack of both nights.
#include "cli/simulator/star_field.h"
#include "model/array_utils.h"
#include "output/linear_fits_writer.h"
#include "output/session_store.h"
#include "output/stack_to_continue.h"
#include "stack/frame_measures.h"
#include "stack/step_stacker.h"
#include "stelmatch/star_field.h"

#include <fitsio.h>

#include <opencv2/imgproc.hpp>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace nightloom;

namespace {

constexpr int FRAMES_PER_NIGHT = 5;
constexpr double EXPOSURE = 10;

simulator::StarFieldParameters night(cv::Size size, double camera_angle, cv::Point2d offset) {
    simulator::StarFieldParameters field;
    field.frame_size = size;
    field.star_count = 250;
    field.seed = 23;
    field.drift_per_frame = 0.7;
    field.rotation_per_frame = 0.01;
    field.camera_angle = camera_angle;
    field.pointing_offset = offset;
    return field;
}

ImagePtr frame_of(const simulator::StarFieldParameters& field, int index) {
    cv::Mat pixels;
    simulator::render_frame(field, index, simulator::FrameLayout::Grey).convertTo(pixels, CV_32F);
    auto image = std::make_shared<Image>(pixels);
    image->origin = QStringLiteral("FILE : frame-%1.fits").arg(index);
    image->exposure_time = EXPOSURE;
    return image;
}

// The farthest a found alignment puts a point of the frame from where the sky puts it, over the
// part of the frame that lands on the reference.
double alignment_error(const stelmatch::SimilarityTransform& found, const cv::Matx23d& sky_to_frame, cv::Size frame,
                       cv::Size reference) {
    cv::Matx23d truth;
    cv::invertAffineTransform(sky_to_frame, truth);
    double worst = 0;
    for (int y = 0; y < frame.height; y += 10)
        for (int x = 0; x < frame.width; x += 10) {
            const cv::Point2d p(x, y);
            const cv::Point2d expected(truth(0, 0) * x + truth(0, 1) * y + truth(0, 2),
                                       truth(1, 0) * x + truth(1, 1) * y + truth(1, 2));
            if (!cv::Rect2d(0, 0, reference.width, reference.height).contains(expected)) continue;
            worst = std::max(worst, cv::norm(found(p) - expected));
        }
    return worst;
}

// Each star's light in the stack of both nights against the first night's alone, where every
// frame of both covered it: a star laid down twice beside itself would lose its share.
std::vector<double> flux_ratios(const cv::Mat& both, const cv::Mat& first, const cv::Mat& counts, int all_frames) {
    const stelmatch::ControlPoints stars = stelmatch::find_control_points(first);
    const StarPhotometry photometry(3.0);
    std::vector<double> ratios;
    for (const cv::Point2d& star : stars) {
        const cv::Rect around(cvRound(star.x) - 8, cvRound(star.y) - 8, 17, 17);
        if ((around & cv::Rect(0, 0, counts.cols, counts.rows)) != around) continue;
        double fewest = 0;
        cv::minMaxLoc(counts(around), &fewest);
        if (fewest < all_frames) continue;
        const auto a = photometry.measure(both, {star});
        const auto b = photometry.measure(first, {star});
        if (a.size() == 1 && b.size() == 1) ratios.push_back(a[0].flux / b[0].flux);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

// A frame of a night whose haze or cloud lets this share of the starlight through, on a dark
// sky: the stars fade, the sky barely moves.
ImagePtr hazy_frame(int index, double transmission, double sky = 100) {
    const cv::Size size(480, 360);
    const auto stars = stelmatch::testing::random_stars(160, cv::Rect2d(-40, -40, 560, 440), 11, 3e3 * transmission,
                                                        3e5 * transmission);
    cv::RNG rng(static_cast<std::uint64_t>(index + 1));
    const auto moved = stelmatch::testing::about_centre({240, 180}, rng.uniform(-0.003, 0.003), 1.0,
                                                        {rng.uniform(-6.0, 6.0), rng.uniform(-6.0, 6.0)});
    auto frame = std::make_shared<Image>(stelmatch::testing::render(
        size, stelmatch::testing::transformed(stars, moved), {sky, 5.0, 1.5, static_cast<std::uint64_t>(50 + index)}));
    frame->ticket = QStringLiteral("/night/frame_%1.fits").arg(index, 3, 10, QLatin1Char('0'));
    frame->origin = QStringLiteral("FILE : ") + *frame->ticket;
    frame->exposure_time = EXPOSURE;
    return frame;
}

class ContinuedStackTest : public ::testing::Test {
protected:
    SignalingQueue queue;
    VisualProfile visual;
};

}  // namespace

TEST_F(ContinuedStackTest, AnotherNightWithTheCameraTurnedLandsOnTheSavedStars) {
    const cv::Size first_size(480, 360);
    const simulator::StarFieldParameters first_night = night(first_size, 0, {0, 0});
    StepStacker first(queue, visual);
    for (int index = 0; index < FRAMES_PER_NIGHT; ++index) first.step(frame_of(first_night, index));
    ASSERT_EQ(first.size(), FRAMES_PER_NIGHT);
    const SavedStack first_stack = first.saved_stack();
    const cv::Mat first_pixels = first_stack.pixels.clone();
    // The reference's stars are known for every subset from the start, so its plane is not kept
    // (nor saved) for a larger subset that the night's frames never needed.
    EXPECT_TRUE(first_stack.reference_plane.empty());
    EXPECT_EQ(first_stack.reference_stars.size(), visual.ratios().size());

    QTemporaryDir work;
    SavedSession session;
    session.stack = first_stack;
    save_session(session, work.path());
    Image linear(first_stack.pixels);
    linear.stack_record = first_stack.record;
    const QString fits = work.filePath(QStringLiteral("stack.fits"));
    ASSERT_TRUE(write_linear_fits(linear, fits).success);

    const struct {
        const char* source;
        QString path;
        cv::Size second_size;
    } cases[] = {
        {"saved session", work.path(), first_size},
        // A stack from a file knows no reference frame: its own stars are the reference's.
        {"linear FITS", fits, first_size},
        // Another camera: its frames are warped onto the stack's size. (Of the same area, for the
        // simulator lays out the same sky for the same density of stars.)
        {"linear FITS, frames of another size", fits, cv::Size(432, 400)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        StepStacker stacker(queue, visual);
        stacker.continue_from(load_stack_to_continue(c.path).stack);
        ASSERT_EQ(stacker.size(), FRAMES_PER_NIGHT);
        const simulator::StarFieldParameters second_night = night(c.second_size, 90, {14.0, -9.0});
        QSignalSpy reports(&stacker, &Stacker::frame_reported_signal);
        for (int index = 0; index < FRAMES_PER_NIGHT; ++index) {
            stacker.step(frame_of(second_night, index));
            const auto report = reports.takeLast().at(0).value<FrameReport>();
            ASSERT_EQ(report.verdict, FrameVerdict::accepted) << index << ": " << report.reason.toStdString();
            ASSERT_TRUE(stacker.last_alignment());
            EXPECT_LT(alignment_error(stacker.last_alignment()->transform,
                                      simulator::first_frame_to_frame(second_night, index), c.second_size, first_size),
                      0.1)
                << "frame " << index;
        }
        const SavedStack both = stacker.saved_stack();
        EXPECT_EQ(both.size, 2 * FRAMES_PER_NIGHT);
        EXPECT_EQ(both.record.frame_count, 2 * FRAMES_PER_NIGHT);
        EXPECT_DOUBLE_EQ(both.record.total_exposure, 2 * FRAMES_PER_NIGHT * EXPOSURE);
        EXPECT_EQ(arrays::shape(both.pixels), arrays::shape(first_pixels));
        double most = 0;
        cv::minMaxLoc(both.counts, nullptr, &most);
        EXPECT_EQ(most, 2 * FRAMES_PER_NIGHT);
        // A mean of both nights: each star keeps its light.
        const std::vector<double> ratios = flux_ratios(both.pixels, first_pixels, both.counts, 2 * FRAMES_PER_NIGHT);
        ASSERT_GE(ratios.size(), 10u);
        EXPECT_NEAR(ratios[ratios.size() / 2], 1.0, 0.02);
        EXPECT_GT(ratios[ratios.size() / 10], 0.95);
        // Saved again, it stays a stack of two nights.
        QTemporaryDir again;
        SavedSession resaved;
        resaved.stack = both;
        save_session(resaved, again.path());
        EXPECT_TRUE(load_session(again.path()).stack.continued);
    }
}

TEST_F(ContinuedStackTest, WhatCannotBeContinuedIsRefusedWithItsReason) {
    QTemporaryDir folder;
    const auto write_fits = [&](const char* name, bool ours, long bytes_kept) {
        const QString path = folder.filePath(QLatin1String(name));
        Image stack(cv::Mat(60, 80, CV_32F, cv::Scalar(100)));
        stack.stack_record = StackRecord{};
        stack.stack_record->frame_count = 3;
        EXPECT_TRUE(write_linear_fits(stack, path).success);
        if (!ours) {
            int status = 0;
            fitsfile* file = nullptr;
            fits_open_diskfile(&file, QFile::encodeName(path).constData(), READWRITE, &status);
            fits_delete_key(file, "CREATOR", &status);
            fits_close_file(file, &status);
        }
        if (bytes_kept) QFile(path).resize(bytes_kept);
        return path;
    };
    const struct {
        const char* name;
        QString path;
        const char* said;
    } cases[] = {
        {"nothing there", folder.filePath(QStringLiteral("gone")), "does not exist"},
        {"a folder without a session", folder.path(), "no saved session"},
        {"another program's FITS", write_fits("other.fits", false, 0), "not written by Nightloom"},
        {"a FITS cut short", write_fits("short.fits", true, 5000), "cut short"},
    };
    for (const auto& c : cases) {
        QString problem;
        EXPECT_FALSE(summary_of_stack_to_continue(c.path, &problem)) << c.name;
        try {
            load_stack_to_continue(c.path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const SessionStoreError& error) {
            EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos) << c.name << ": " << error.what();
        }
    }

    // Frames of another size whose stars are not the stack's are refused, and the stack stays.
    StepStacker stacker(queue, visual);
    stacker.continue_from(load_stack_to_continue(write_fits("ours.fits", true, 0)).stack);
    QSignalSpy reports(&stacker, &Stacker::frame_reported_signal);
    stacker.step(frame_of(night(cv::Size(120, 90), 0, {0, 0}), 0));
    ASSERT_EQ(reports.count(), 1);
    const auto report = reports.at(0).at(0).value<FrameReport>();
    EXPECT_EQ(report.verdict, FrameVerdict::failed);
    EXPECT_TRUE(report.reason.contains(QStringLiteral("the saved stack"))) << report.reason.toStdString();
    EXPECT_EQ(stacker.size(), 3);
}

// The solved field comes back with the stack, from a saved session and from the FITS header, so
// that annotations and the header's sky coordinates outlive the program.
TEST_F(ContinuedStackTest, TheSolvedFieldComesBackWithTheStack) {
    SkyWcs field;
    field.crval = {83.8221, -5.3911};
    field.crpix = {239.5, 179.25};
    field.cd = {{{-2.1e-4, 1.3e-5}, {1.2e-5, 2.1e-4}}};
    field.a.order = field.b.order = 2;
    field.a.terms[2][0] = 1.5e-6;
    field.b.terms[1][1] = -7.25e-7;
    field.ap.order = field.bp.order = 3;
    field.ap.terms[0][3] = 3.125e-9;
    field.bp.terms[2][1] = -1e-9;
    field.image_width = 80;
    field.image_height = 60;
    const auto same = [](const SkyWcs& a, const SkyWcs& b) {
        const auto same_polynomial = [](const SipPolynomial& p, const SipPolynomial& q) {
            return p.order == q.order && p.terms == q.terms;
        };
        return a.crval == b.crval && a.crpix == b.crpix && a.cd == b.cd && same_polynomial(a.a, b.a) &&
               same_polynomial(a.b, b.b) && same_polynomial(a.ap, b.ap) && same_polynomial(a.bp, b.bp) &&
               a.image_width == b.image_width && a.image_height == b.image_height;
    };
    QTemporaryDir work;
    SavedSession session;
    session.stack.pixels = cv::Mat(60, 80, CV_32F, cv::Scalar(5));
    session.stack.counts = cv::Mat(60, 80, CV_16U, cv::Scalar(2));
    session.stack.size = 2;
    session.field = field;
    save_session(session, work.path());
    Image linear(session.stack.pixels);
    linear.stack_record = StackRecord{};
    linear.stack_record->frame_count = 2;
    linear.sky_wcs = field;
    const QString fits = work.filePath(QStringLiteral("stack.fits"));
    ASSERT_TRUE(write_linear_fits(linear, fits).success);
    for (const QString& path : {work.path(), fits}) {
        const SavedSession loaded = load_stack_to_continue(path);
        ASSERT_TRUE(loaded.field) << path.toStdString();
        EXPECT_TRUE(same(*loaded.field, field)) << path.toStdString();
    }
    session.field.reset();
    save_session(session, work.path());
    EXPECT_FALSE(load_session(work.path()).field);
}

// A night hazier than the first is no cloud: its frames are judged against its own first good
// frames, and a cloud passing within it is still kept out, whether the first night's stack comes
// with its reference's figures (a saved session) or without (a FITS file, even of a sum).
TEST_F(ContinuedStackTest, AHazierNightIsJudgedAgainstItsOwnFirstFrames) {
    constexpr int FIRST_NIGHT = 6;
    constexpr int SECOND_NIGHT = 12;
    constexpr double HAZE = 0.5;
    constexpr int CLOUDED = 7;  // a cloud lets 30 % of the hazy night's light through
    StackingSettings gated = with_minimum_match_count(10);
    gated.quality_gate = true;
    PhotoProfile photo;

    QTemporaryDir work;
    struct Case {
        const char* name;
        StackingMode mode;
        bool from_fits;
        double starlight_scale;  // a frame's starlight against the stack's, on a clear night
    };
    const Case cases[] = {
        {"saved session", StackingMode::mean, false, 1.0},
        {"linear FITS", StackingMode::mean, true, 1.0},
        {"linear FITS of a sum", StackingMode::sum, true, 1.0 / FIRST_NIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StepStacker first(queue, photo, gated);
        first.set_stacking_mode(c.mode);
        QSignalSpy first_reports(&first, &Stacker::frame_reported_signal);
        for (int i = 0; i < FIRST_NIGHT; ++i) first.step(hazy_frame(i, 1.0));
        ASSERT_EQ(first.size(), FIRST_NIGHT);
        // Within one night, transparency is the reference's business alone.
        EXPECT_FALSE(first_reports.takeLast().at(0).value<FrameReport>().quality.transparency_baseline);
        SavedSession saved;
        saved.stack = first.saved_stack();
        QString path = work.filePath(QString::fromLatin1(c.name));
        if (c.from_fits) {
            Image linear(saved.stack.pixels);
            linear.stack_record = saved.stack.record;
            path += QStringLiteral(".fits");
            ASSERT_TRUE(write_linear_fits(linear, path).success);
        } else {
            ASSERT_TRUE(QDir().mkpath(path));
            save_session(saved, path);
        }

        StepStacker second(queue, photo, gated);
        second.set_stacking_mode(c.mode);
        second.continue_from(load_stack_to_continue(path).stack);
        QSignalSpy reports(&second, &Stacker::frame_reported_signal);
        // Taken up again in the middle of learning the night, it judges as it would have.
        constexpr int RESUMED_AFTER = 2;
        std::optional<StepStacker> resumed;
        std::optional<QSignalSpy> resumed_reports;
        for (int i = 0; i < SECOND_NIGHT; ++i) {
            const double transmission = i == CLOUDED ? 0.3 * HAZE : HAZE;
            second.step(hazy_frame(100 + i, transmission, i == CLOUDED ? 110 : 100));
            if (resumed) resumed->step(hazy_frame(100 + i, transmission, i == CLOUDED ? 110 : 100));
            if (i + 1 == RESUMED_AFTER) {
                QTemporaryDir again;
                SavedSession midway;
                midway.stack = second.saved_stack();
                save_session(midway, again.path());
                resumed.emplace(queue, photo, gated);
                resumed->set_stacking_mode(c.mode);
                resumed->restore(load_session(again.path()).stack);
                resumed_reports.emplace(&*resumed, &Stacker::frame_reported_signal);
            }
        }
        ASSERT_EQ(reports.count(), SECOND_NIGHT);
        for (int i = 0; i < SECOND_NIGHT; ++i) {
            const auto report = reports.at(i).at(0).value<FrameReport>();
            const FrameQuality& quality = report.quality;
            ASSERT_TRUE(quality.transparency && quality.transparency_baseline) << i;
            if (i == CLOUDED) {
                EXPECT_EQ(report.verdict, FrameVerdict::rejected);
                EXPECT_NEAR(*quality.transparency, 0.3, 0.03);
                EXPECT_TRUE(report.reason.contains(QStringLiteral("of their light in this night's first frames")))
                    << report.reason.toStdString();
            } else {
                EXPECT_EQ(report.verdict, FrameVerdict::accepted) << i << ": " << report.reason.toStdString();
                EXPECT_NEAR(*quality.transparency, 1.0, 0.05) << i;
            }
            // What the night is judged against: its first frames' light against the first night's.
            EXPECT_NEAR(*quality.transparency_baseline, HAZE * c.starlight_scale, 0.05 * HAZE * c.starlight_scale) << i;
            if (i < RESUMED_AFTER) continue;
            const auto again = resumed_reports->at(i - RESUMED_AFTER).at(0).value<FrameReport>();
            EXPECT_EQ(again.verdict, report.verdict) << i;
            EXPECT_EQ(again.quality.transparency, quality.transparency) << i;
        }
        EXPECT_EQ(second.size(), FIRST_NIGHT + SECOND_NIGHT - 1);
    }
}
