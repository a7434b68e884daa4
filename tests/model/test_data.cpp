/*
 * Checks the smaller model types one at a time: label texts, histogram storage, session status,
 * the two profiles and the frame log. The tests share no object among themselves; where a type
 * keeps state, its test builds an instance, drives it through the public calls and reads the
 * result back. In the log the order of calls matters, since a later report can replace an earlier
 * one.
 */
#include "model/frame_quality.h"
#include "model/histogram_container.h"
#include "model/labels.h"
#include "model/profiles.h"
#include "model/session.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace nightloom;

TEST(I18n, WithoutACatalogueLabelsReadTheirEnglishText) {
    EXPECT_EQ(I18n::SCANNER(), QStringLiteral("scanner"));
    EXPECT_EQ(I18n::RUNNING_F(), QStringLiteral("running"));
    EXPECT_EQ(I18n::RUNNING_M(), QStringLiteral("running"));
    EXPECT_EQ(I18n::TOOLTIP_SATURATION_LEVEL(), QStringLiteral("Color saturation"));
}

TEST(HistogramContainer, BinCount) {
    HistogramContainer container;
    // An empty container answers 0, so the bin count can be asked for before the first histogram
    // arrives.
    EXPECT_EQ(container.bin_count(), 0);
    for (int i = 0; i < 3; ++i) container.add_histogram(std::vector<int>(512, i));
    // The count is the length of one histogram, not a sum: three of 512 entries still give 512.
    EXPECT_EQ(container.bin_count(), 512);
    EXPECT_EQ(container.get_histograms().size(), 3u);
}

TEST(Session, SetStatusEmitsAlsoWhenUnchanged) {
    Session session;
    QSignalSpy spy(&session, &Session::status_changed_signal);
    session.set_status(Session::running);
    session.set_status(Session::running);
    // Setting the same status twice gives two signals, so a receiver must cope with repeats.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(session.is_running());
}

TEST(Profiles, VisualAndPhotoValues) {
    const VisualProfile visual;
    const PhotoProfile photo;
    EXPECT_EQ(visual.ratios(), (std::vector<double>{0.1, 0.33, 1.0}));
    EXPECT_EQ(photo.ratios(), (std::vector<double>{1.0}));
    EXPECT_EQ(visual.get_stacking_priority(), QThread::HighestPriority);
    EXPECT_EQ(photo.get_post_process_priority(), QThread::HighestPriority);
    EXPECT_EQ(visual.get_file_read_size_polling_period(), 0.01);
    EXPECT_EQ(photo.get_file_read_size_polling_period(), 1.5);
    EXPECT_EQ(visual.is_sigma_clipping_enabled(), false);
    EXPECT_EQ(photo.is_sigma_clipping_enabled(), true);
}

// One line per frame that came, whatever its name: only a revision of a frame's own report
// (a reference replaced) takes the place of its line.
TEST(FrameLog, ARevisionReplacesItsFramesLineAFrameWrittenAgainUnderItsNameDoesNot) {
    FrameLog log;
    log.add({.frame = QStringLiteral("a.fits"), .verdict = FrameVerdict::reference});
    log.add({.frame = QStringLiteral("b.fits"), .verdict = FrameVerdict::accepted});
    log.add({.frame = QStringLiteral("a.fits"), .verdict = FrameVerdict::accepted});  // written anew
    ASSERT_EQ(log.reports().size(), 3U);
    // A reference counts as accepted too: one reference and two accepted frames make 3.
    EXPECT_EQ(log.accepted_count(), 3);

    FrameLog replaced;
    replaced.add({.frame = QStringLiteral("a.fits"), .verdict = FrameVerdict::reference});
    replaced.add({.frame = QStringLiteral("a.fits"),
                  .verdict = FrameVerdict::rejected,
                  .reason = QStringLiteral("too few stars"),
                  .revises_earlier = true});
    replaced.add({.frame = QStringLiteral("b.fits"), .verdict = FrameVerdict::reference});
    ASSERT_EQ(replaced.reports().size(), 2U);
    EXPECT_EQ(replaced.reports()[0].verdict, FrameVerdict::rejected);
    // The rejected revision took the first reference out of the count, which leaves only b.fits.
    EXPECT_EQ(replaced.accepted_count(), 1);
}
