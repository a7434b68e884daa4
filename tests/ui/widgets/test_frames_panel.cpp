// The Frames panel: a frame log's figures, verdicts and counts, newest first; the drop command;
// and following a log that grows, drops and starts over by what changed only.

#include "ui/looks/night_mode.h"
#include "ui/widgets/frame_log_follower.h"
#include "ui/widgets/frame_quality_plot.h"
#include "ui/widgets/frame_table_model.h"
#include "ui/widgets/frames_panel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

#include <cmath>

using namespace nightloom;

namespace {

// Builds frame logs from made-up reports and checks what the table, the count labels, the quality
// plot and the star size readout make of them. The usual path is to add, drop or clear in a
// FrameLog and then hand it to the panel's refresh, whose second argument enables the drop button.
// The follower and some plot tests skip the panel and pass the log straight to follow or apply.
// This helper fills in plain figures with one background and one noise channel; shift,
// transparency, path and arrival time are left for a test to set where they matter.
FrameReport report(const QString& frame, FrameVerdict verdict, double fwhm = 2.5) {
    FrameReport made;
    made.frame = frame;
    made.verdict = verdict;
    made.quality.star_count = 140;
    made.quality.fwhm = fwhm;
    made.quality.eccentricity = 0.31;
    made.quality.background = {812};
    made.quality.noise = {14.2};
    return made;
}

// A panel with shortcuts to its table and model. Both pointers lead to objects reached through the
// panel and are valid no longer than it is. The cast gives null if the table shows a model of
// another type.
struct Panel {
    Panel() {
        table = panel.findChild<QTableView*>(QStringLiteral("frame_table"));
        model = qobject_cast<FrameTableModel*>(table->model());
    }
    // Turns the model's value into text, so a missing value and an empty string look alike. Checks
    // that must tell them apart ask the model's data for isNull instead.
    QString cell(int row, int column, int role = Qt::DisplayRole) const {
        return model->index(row, column).data(role).toString();
    }
    // The name has to be that of an existing label, as the result of the search is used at once.
    QString label(const char* name) const { return panel.findChild<QLabel*>(QLatin1String(name))->text(); }
    FramesPanel panel;
    QTableView* table = nullptr;
    FrameTableModel* model = nullptr;
};

// The reports go in as reference, accepted, rejected and failed, and the newest is on top: row 0
// is m42_004 and row 3 the reference. The reference counts as accepted, hence "Accepted: 2".
TEST(FramesPanel, ShowsEachFramesFiguresAndTheCountsNewestFirst) {
    FrameLog log;
    FrameReport reference = report(QStringLiteral("m42_001.fits"), FrameVerdict::reference, 2.456);
    reference.quality.fwhm_arcsec = 3.79;
    // Three channels share one sky cell as their mean: (1200 + 1310.4 + 1100) / 3 = 1203.47, shown
    // as 1203. The noise keeps its channels apart, as 21.5/18.3/24.0.
    reference.quality.background = {1200, 1310.4, 1100};
    reference.quality.noise = {21.5, 18.26, 24};
    log.add(reference);
    FrameReport accepted = report(QStringLiteral("m42_002.fits"), FrameVerdict::accepted);
    accepted.quality.match_count = 38;
    accepted.quality.shift_x = 1.26;
    accepted.quality.shift_y = -3.41;
    accepted.quality.rotation = 0.052;
    accepted.quality.transparency = 0.934;
    accepted.quality.transparency_baseline = 0.517;  // another night's, hazier than the reference's
    log.add(accepted);
    FrameReport rejected = report(QStringLiteral("m42_003.fits"), FrameVerdict::rejected, 4.9);
    rejected.reason = QStringLiteral("FWHM 4.90 px is above 1.5 times the running median 2.48 px");
    log.add(rejected);
    FrameReport failed = report(QStringLiteral("m42_004.fits"), FrameVerdict::failed);
    // Without these figures the cells have to be blank; a zero would read as a measurement.
    failed.quality.fwhm.reset();
    failed.quality.eccentricity.reset();
    failed.quality.star_count = 3;
    failed.reason = QStringLiteral("Too few stars to align");
    // The one report given a fixed time, so its clock text can be checked exactly. The others take
    // the time of logging, for which the test asks no more than that it is not empty.
    failed.arrived = QDateTime(QDate(2027, 1, 4), QTime(22, 3, 4));
    log.add(failed);

    Panel shown;
    shown.panel.refresh(log, true);
    EXPECT_EQ(shown.label("lbl_frames_accepted"), QStringLiteral("Accepted: 2"));
    EXPECT_EQ(shown.label("lbl_frames_rejected"), QStringLiteral("Rejected: 1"));
    EXPECT_EQ(shown.label("lbl_frames_failed"), QStringLiteral("Failed: 1"));
    ASSERT_EQ(shown.model->rowCount(), 4);
    using C = FrameTableModel;
    // Blank texts are expectations too: the accepted frame has no size in arcseconds, and the
    // reference has no matches or shift, as those figures were not set.
    const struct {
        int row, column;
        const char* text;
    } cells[] = {
        {0, C::FRAME, "m42_004.fits"},
        {0, C::TIME, "22:03:04"},
        {0, C::VERDICT, "failed"},
        {0, C::FWHM, ""},
        {0, C::STARS, "3"},
        {1, C::VERDICT, "rejected"},
        {1, C::FWHM, "4.90"},
        {2, C::VERDICT, "accepted"},
        {2, C::MATCHES, "38"},
        {2, C::SHIFT, "1.3, -3.4"},
        {2, C::ROTATION, "0.05"},
        {2, C::TRANSPARENCY, "0.93"},
        {2, C::SKY, "812"},
        {2, C::NOISE, "14.2"},
        {2, C::FWHM_ARCSEC, ""},
        {3, C::FRAME, "m42_001.fits"},
        {3, C::VERDICT, "reference"},
        {3, C::FWHM, "2.46"},
        {3, C::FWHM_ARCSEC, "3.79"},
        {3, C::ECCENTRICITY, "0.31"},
        {3, C::STARS, "140"},
        {3, C::SKY, "1203"},
        {3, C::NOISE, "21.5/18.3/24.0"},
        {3, C::MATCHES, ""},
        {3, C::SHIFT, ""},
    };
    // EXPECT rather than ASSERT, so one run lists all wrong cells, each with its row and column.
    for (const auto& expected : cells)
        EXPECT_EQ(shown.cell(expected.row, expected.column), QLatin1String(expected.text))
            << "row " << expected.row << ", column " << expected.column;
    EXPECT_EQ(shown.cell(1, C::VERDICT, Qt::ToolTipRole), rejected.reason) << "the reason is the verdict's tip";
    EXPECT_EQ(shown.cell(0, C::VERDICT, Qt::ToolTipRole), failed.reason);
    // The tip gives the channels that the cell averages, each rounded by itself: 1310.4 becomes
    // 1310.
    EXPECT_EQ(shown.cell(3, C::SKY, Qt::ToolTipRole), QStringLiteral("red 1200, green 1310, blue 1100"));
    EXPECT_EQ(shown.cell(0, C::TIME, Qt::ToolTipRole), QStringLiteral("m42_004.fits")) << "which frame came then";
    EXPECT_FALSE(shown.cell(3, C::TIME).isEmpty()) << "a report without a time arrived as it was logged";
    // Asks the model directly, because cell() would turn a missing tip into an empty text and hide
    // the difference.
    EXPECT_TRUE(shown.model->index(2, C::VERDICT).data(Qt::ToolTipRole).isNull());
    EXPECT_EQ(shown.cell(2, C::TRANSPARENCY, Qt::ToolTipRole),
              QStringLiteral("Against this night's first frames, whose stars shine at 0.52 of the reference's light"));
    EXPECT_TRUE(shown.model->index(3, C::TRANSPARENCY).data(Qt::ToolTipRole).isNull());

    auto* drop = shown.panel.findChild<QPushButton*>(QStringLiteral("btn_drop_last_frame"));
    EXPECT_TRUE(drop->isEnabled());
    QSignalSpy asked(&shown.panel, &FramesPanel::drop_last_frame_requested);
    drop->click();
    EXPECT_EQ(asked.count(), 1);
    // The same log again with false: the button follows the argument, not the log's content.
    shown.panel.refresh(log, false);
    EXPECT_FALSE(drop->isEnabled());
}

// A stack continued on another night says so, and what tonight's frames are judged against: from
// the continue on, and from a frame log that only its frames' figures tell it by (a resume).
TEST(FramesPanel, AContinuedStackSaysWhatTonightIsJudgedAgainst) {
    // Makes a new panel for each log, so the line depends on that log alone and not on earlier
    // refreshes. The panel is never shown, so isVisible would be false for any child; isVisibleTo
    // tells whether the line itself is hidden.
    const auto night_line = [](const FrameLog& log) {
        Panel shown;
        shown.panel.refresh(log, false);
        auto* line = shown.panel.findChild<QLabel*>(QStringLiteral("lbl_frames_night"));
        return line->isVisibleTo(&shown.panel) ? line->text() : QString();
    };
    FrameLog log;
    FrameReport first_night = report(QStringLiteral("m42_001.fits"), FrameVerdict::accepted);
    first_night.quality.transparency = 0.99;
    log.add(first_night);
    EXPECT_EQ(night_line(log), QString()) << "one night";

    // Six frames and 60 seconds, shown as 0:01:00. The last value is the log's length at this
    // moment, 1, so the reports added below come after the earlier nights.
    log.set_earlier_nights({6, 60, log.reports().size()});
    EXPECT_EQ(night_line(log),
              QStringLiteral("Earlier nights: 6 frames, 0:01:00\nJudged against tonight's first frames"));
    FrameReport tonight = report(QStringLiteral("m42_101.fits"), FrameVerdict::accepted);
    tonight.quality.transparency = 0.97;
    tonight.quality.transparency_baseline = 0.503;
    log.add(tonight);
    // The newest report has no baseline, yet the line still says 0.50: the figure has to come from
    // the frame before it.
    log.add(report(QStringLiteral("m42_102.fits"), FrameVerdict::failed));
    EXPECT_EQ(night_line(log),
              QStringLiteral("Earlier nights: 6 frames, 0:01:00\nJudged against tonight's first frames (light 0.50)"));

    // No earlier nights are set here. The baseline in the report alone brings up the second half
    // of the text, without a count of frames.
    FrameLog resumed;
    resumed.add(tonight);
    EXPECT_EQ(night_line(resumed), QStringLiteral("Judged against tonight's first frames (light 0.50)"));
}

TEST(FramesPanel, FramesOfOneNameInTwoFoldersAreTwoFramesShownWithTheirFolder) {
    // Capture programs number anew in each target's folder.
    const auto from = [](const QString& path, FrameVerdict verdict) {
        FrameReport made = report(QFileInfo(path).fileName(), verdict);
        made.path = path;
        return made;
    };
    FrameLog log;
    log.add(from(QStringLiteral("/night/m42/frame_0001.fits"), FrameVerdict::reference));
    log.add(from(QStringLiteral("/night/m42/frame_0002.fits"), FrameVerdict::accepted));
    Panel shown;
    shown.panel.refresh(log, true);
    EXPECT_EQ(shown.cell(1, FrameTableModel::FRAME), QStringLiteral("frame_0001.fits")) << "no repeat yet";

    log.add(from(QStringLiteral("/night/m81/frame_0001.fits"), FrameVerdict::accepted));
    // The gate's second thoughts on the reference replace its report, found by its path.
    FrameReport replaced = from(QStringLiteral("/night/m42/frame_0001.fits"), FrameVerdict::rejected);
    // Makes add replace the report with the same path instead of appending one. The name alone
    // would fit two reports here.
    replaced.revises_earlier = true;
    log.add(replaced);
    shown.panel.refresh(log, true);
    // Four adds leave three reports: the reference went from accepted to rejected, which leaves
    // frame_0002 and the m81 frame as the two accepted.
    ASSERT_EQ(log.reports().size(), 3u);
    EXPECT_EQ(log.accepted_count(), 2);
    EXPECT_EQ(log.rejected_count(), 1);
    ASSERT_EQ(shown.model->rowCount(), 3);
    EXPECT_EQ(shown.cell(0, FrameTableModel::FRAME), QStringLiteral("m81/frame_0001.fits"));
    EXPECT_EQ(shown.cell(1, FrameTableModel::FRAME), QStringLiteral("frame_0002.fits"));
    // The replaced report keeps its old place at the bottom rather than moving up as the newest.
    EXPECT_EQ(shown.cell(2, FrameTableModel::FRAME), QStringLiteral("m42/frame_0001.fits"))
        << "an earlier row shows its folder once its name comes again";
    EXPECT_EQ(shown.cell(2, FrameTableModel::FRAME, Qt::ToolTipRole), QStringLiteral("/night/m42/frame_0001.fits"));
}

TEST(FramesPanel, FollowsTheLogByWhatChanged) {
    FrameLog log;
    // More frames than the table has rows. With f249 in row 0, row k shows f(249 - k), so f50 in
    // the last row means that 200 rows are kept.
    for (int i = 0; i < 250; ++i)
        log.add(report(QStringLiteral("f%1.fits").arg(i), i == 0 ? FrameVerdict::reference : FrameVerdict::accepted));
    Panel shown;
    shown.panel.refresh(log, true);
    ASSERT_EQ(shown.model->rowCount(), FrameTableModel::MAX_ROWS);
    EXPECT_EQ(shown.cell(0, FrameTableModel::FRAME), QStringLiteral("f249.fits"));
    EXPECT_EQ(shown.cell(FrameTableModel::MAX_ROWS - 1, FrameTableModel::FRAME), QStringLiteral("f50.fits"));

    // The spies start after the first refresh, so they count the later changes and not the first
    // filling.
    QSignalSpy inserted(shown.model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(shown.model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(shown.model, &QAbstractItemModel::dataChanged);
    log.add(report(QStringLiteral("f250.fits"), FrameVerdict::rejected));
    shown.panel.refresh(log, true);
    // A second refresh of an unchanged log must not insert the row again.
    shown.panel.refresh(log, true);
    EXPECT_EQ(inserted.count(), 1) << "one row in on top, once";
    EXPECT_EQ(shown.cell(0, FrameTableModel::FRAME), QStringLiteral("f250.fits"));
    // The table was full, so as f250 comes in on top the oldest row has to go out at the bottom.
    EXPECT_EQ(shown.model->rowCount(), FrameTableModel::MAX_ROWS);
    EXPECT_EQ(shown.label("lbl_frames_rejected"), QStringLiteral("Rejected: 1"));

    // The newest frame, f250, was rejected and never stacked, so the drop falls on f249 in row 1.
    // That takes the accepted count from 250 to 249.
    ASSERT_TRUE(log.mark_last_stacked_dropped());
    shown.panel.refresh(log, false);
    EXPECT_EQ(shown.cell(1, FrameTableModel::VERDICT), QStringLiteral("dropped"));
    EXPECT_EQ(changed.count(), 1) << "only the dropped frame's row";
    EXPECT_EQ(shown.label("lbl_frames_accepted"), QStringLiteral("Accepted: 249"));
    EXPECT_EQ(reset.count(), 0);

    // A new session: the log cleared, and as many frames again before the next refresh.
    log.clear();
    // 251 reports is just the length the log had before, so its size alone cannot tell that it
    // started over. Row 1, dropped until now, has to read accepted again.
    for (int i = 0; i < 251; ++i) log.add(report(QStringLiteral("g%1.fits").arg(i), FrameVerdict::accepted));
    shown.panel.refresh(log, false);
    EXPECT_EQ(shown.cell(0, FrameTableModel::FRAME), QStringLiteral("g250.fits"));
    EXPECT_EQ(shown.cell(1, FrameTableModel::VERDICT), QStringLiteral("accepted"));
    EXPECT_EQ(shown.label("lbl_frames_rejected"), QStringLiteral("Rejected: 0"));
}

TEST(FrameLogFollower, FindsDropsBetweenTwoLooksAndTheStackedFramesBeforeThem) {
    FrameLog log;
    log.add(report(QStringLiteral("a"), FrameVerdict::reference));
    log.add(report(QStringLiteral("b"), FrameVerdict::accepted));
    log.add(report(QStringLiteral("c"), FrameVerdict::rejected));
    log.add(report(QStringLiteral("d"), FrameVerdict::accepted));
    FrameLogFollower follower;
    // At the first look nothing was known before, so the whole log is new from index 0 on, and
    // that is not a restart.
    FrameLogChanges first = follower.follow(log);
    EXPECT_FALSE(first.restarted);
    EXPECT_EQ(first.first_new, 0U);

    ASSERT_TRUE(log.mark_last_stacked_dropped());
    ASSERT_TRUE(log.mark_last_stacked_dropped());
    const FrameLogChanges drops = follower.follow(log);
    // The first drop takes d at index 3; the second passes over the rejected c and takes b at
    // index 1. The indices come in the order of the drops, newest first.
    EXPECT_EQ(drops.changed, (std::vector<std::size_t>{3, 1}));
    // Equal to the log's length, which means that no report was added.
    EXPECT_EQ(drops.first_new, 4U);
    EXPECT_FALSE(follower.follow(log).any(log)) << "nothing new the second time";

    log.add(report(QStringLiteral("e"), FrameVerdict::accepted));
    // This drops e itself, at index 4. The next drop passes over d, c and b, which are dropped or
    // rejected, and reaches the reference a.
    ASSERT_TRUE(log.mark_last_stacked_dropped());
    ASSERT_TRUE(log.mark_last_stacked_dropped());
    const FrameLogChanges both = follower.follow(log);
    EXPECT_EQ(both.first_new, 4U);
    // The drop of e is not listed, because reports from first_new on are read as new anyway, with
    // the verdict they have by then.
    EXPECT_EQ(both.changed, (std::vector<std::size_t>{0})) << "e is new, so a is the older one dropped";
}

}  // namespace

TEST(FramesPanel, KeepsTheNewestFrameInSightWhileFollowingOnly) {
    Panel shown;
    // Small enough that 40 rows do not fit, so that the table has something to scroll.
    shown.panel.resize(500, 160);
    shown.panel.show();
    FrameLog log;
    // Adds a batch of frames with one refresh at its end, numbered on from the batch before.
    // Without the processEvents call the scroll bar's range could still be that of the old rows.
    const auto add_frames = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            log.add(report(QStringLiteral("f_%1.fits").arg(i, 3, 10, QLatin1Char('0')), FrameVerdict::accepted));
        shown.panel.refresh(log, false);
        QCoreApplication::processEvents();  // the table lays out its new rows
    };
    add_frames(0, 40);
    QScrollBar* rows = shown.table->verticalScrollBar();
    // Without a range to scroll, the position would be 0 whatever the panel does, and the checks
    // below would prove nothing.
    ASSERT_GT(rows->maximum(), 0) << "more frames than the table shows";
    auto* follow = shown.panel.findChild<QPushButton*>(QStringLiteral("btn_follow_frames"));
    ASSERT_TRUE(follow->isChecked()) << "on by default";

    // The user looks at older frames: following brings the newest back as the next one comes.
    rows->setValue(rows->maximum());
    add_frames(40, 1);
    EXPECT_EQ(rows->value(), 0);

    follow->setChecked(false);
    // Half-way, so that staying in place differs from being at either end.
    rows->setValue(rows->maximum() / 2);
    const int looked_at = shown.table->rowAt(0);
    add_frames(41, 3);
    // Three rows came in on top, so the same frame now has a row number higher by 3.
    EXPECT_EQ(shown.table->rowAt(0), looked_at + 3) << "the frame the user looks at stays in place";

    follow->setChecked(true);
    // There is no refresh in between: the switch itself has to scroll.
    EXPECT_EQ(rows->value(), 0) << "switching following on shows the newest at once";
}

TEST(FrameQualityPlot, SpansAtLeastItsFloorSoThatSteadyFiguresLookSteady) {
    using Series = FrameQualityPlot::Series;
    const struct {
        std::vector<double> fwhm;
        double sky;  // the sky's level varies by one unit in each case
        double fwhm_low, fwhm_high, sky_low, sky_high;
        const char* why;
    } cases[] = {
        {{3.20, 3.24, 3.22}, 800, 2.72, 3.72, 780.4875, 820.5125, "noise of a few hundredths spans the floor, centred"},
        {{8.00, 8.04},
         0.2,
         7.218,
         8.822,
         0.2,
         1.2,
         "a wide star's floor is a share of its size; a dim sky's is one unit"},
        {{2.0, 4.5}, 800, 2.0, 4.5, 780.4875, 820.5125, "a range wider than its floor is shown as it is"},
        {{2.5}, 800, 2.0, 3.0, 780, 820, "a single frame"},
    };
    for (const auto& plotted : cases) {
        FrameLog log;
        for (std::size_t index = 0; index < plotted.fwhm.size(); ++index) {
            FrameReport made =
                report(QStringLiteral("f%1.fits").arg(index), FrameVerdict::accepted, plotted.fwhm[index]);
            // Even frames get the case's sky and odd ones a unit more. The case with a single
            // frame therefore has no spread at all.
            made.quality.background = {plotted.sky + static_cast<double>(index % 2)};
            log.add(made);
        }
        Panel shown;
        shown.panel.refresh(log, true);
        const auto* plot = shown.panel.findChild<FrameQualityPlot*>(QStringLiteral("frame_plot"));
        ASSERT_NE(plot, nullptr);
        const auto fwhm = plot->shown_span(Series::fwhm);
        const auto sky = plot->shown_span(Series::sky);
        // A span can be missing, so both are checked before they are read.
        ASSERT_TRUE(fwhm && sky) << plotted.why;
        EXPECT_NEAR(fwhm->low, plotted.fwhm_low, 1e-9) << plotted.why;
        EXPECT_NEAR(fwhm->high, plotted.fwhm_high, 1e-9) << plotted.why;
        EXPECT_NEAR(sky->low, plotted.sky_low, 1e-9) << plotted.why;
        EXPECT_NEAR(sky->high, plotted.sky_high, 1e-9) << plotted.why;
    }
    FramesPanel empty;
    // Without frames there is no span at all, rather than one as wide as the floor.
    EXPECT_FALSE(empty.findChild<FrameQualityPlot*>(QStringLiteral("frame_plot"))->shown_span(Series::fwhm));
}

TEST(FrameQualityPlot, ALongNightDrawsItsTrendAsALineOverADimBand) {
    // Ten thousand noisy frames whose seeing worsens by a pixel half-way through the night.
    FrameLog log;
    constexpr int FRAMES = 10000;
    for (int index = 0; index < FRAMES; ++index) {
        // A sine gives the same noise in each run, within 0.6 px either way. The first half thus
        // lies between 1.9 and 3.1 px and the second between 2.9 and 4.1, so the two bands overlap
        // and the line has to show the step.
        const double noise = 0.6 * std::sin(index * 12.9898);
        log.add(report(QStringLiteral("f%1.fits").arg(index), FrameVerdict::accepted,
                       (index < FRAMES / 2 ? 2.5 : 3.5) + noise));
    }
    // Night mode is global, so it is on before the plot is made and off again once the picture is
    // taken, before any check could end the test early.
    night_mode::set_active(true);
    FrameQualityPlot plot;
    plot.resize(600, 240);
    // Marked as restarted with the first new report at 0: the plot has to take in the whole log.
    plot.apply(log, FrameLogChanges{true, 0, {}});
    const QImage shot = plot.grab().toImage();
    night_mode::set_active(false);

    // Per half of the night: the mean height of the bright pixels, and how much of each
    // column's band they cover. The FWHM strip, below its texts and above the sky's strip.
    struct Half {
        // Holds the sum of the heights while the pixels are counted and becomes their mean at the
        // end.
        double bright_y = 0;
        int bright = 0;
        int lit = 0;
    };
    // Counts in the columns from the first up to but not including the second. The night palette
    // draws in red, so the red channel stands for brightness.
    const auto measure = [&shot](int from, int to) {
        Half half;
        for (int x = from; x < to; ++x)
            for (int y = 30; y < 100; ++y) {
                const QColor pixel = shot.pixelColor(x, y);
                // Bright pixels count as lit too, so lit is the line and its band together.
                if (pixel.red() > 0x40) ++half.lit;
                if (pixel.red() >= 0xB0) {
                    ++half.bright;
                    half.bright_y += y;
                }
            }
        // With no bright pixel the mean stays 0 instead of dividing by zero; the assertions below
        // then stop the test.
        if (half.bright > 0) half.bright_y /= half.bright;
        return half;
    };
    // Equal stretches of 220 columns on either side of the middle, clear of the plot's edges and
    // of the step at half-way.
    const Half early = measure(40, 260);
    const Half late = measure(340, 560);
    ASSERT_GT(early.bright, 0);
    ASSERT_GT(late.bright, 0);
    // Image rows count downwards, so higher on the plot means a smaller y. The means have to be
    // more than 15 pixels apart.
    EXPECT_LT(late.bright_y + 15, early.bright_y) << "the worse seeing draws higher";
    // The bright pixels have to be less than a quarter of the lit ones.
    EXPECT_LT(early.bright * 4, early.lit) << "a line, not the whole band, in the palette's bright red";
    EXPECT_LT(late.bright * 4, late.lit);
}

TEST(FrameQualityPlot, TellsTheClockTimeTheFramesCameAtOnRoundSteps) {
    // Off the full minute on purpose: with frames a minute apart none comes at 22:00:00, and the
    // tick goes to the first one after it, frame 2 at 22:00:20.
    const QDateTime dusk(QDate(2027, 1, 4), QTime(21, 58, 20));
    const struct {
        int frames;
        int seconds_apart;
        // Frames from this one on come a day later (another night of the same stack).
        int next_night_from;
        // The frame's index and the text expected there. Frame 0 has a tick with its own time,
        // round or not. In the last case so does frame 31, the first of the next night: 31 minutes
        // after 21:58:20 is 22:29:20, a day later.
        std::vector<std::pair<std::size_t, const char*>> ticks;
        const char* why;
    } cases[] = {
        {5, 2, -1, {{0, "21:58:20"}}, "a few seconds: seconds on the clock, no round step reached"},
        {121,
         60,
         -1,
         {{0, "21:58"}, {2, "22:00"}, {32, "22:30"}, {62, "23:00"}, {92, "23:30"}},
         "two hours by 30 minutes"},
        {61,
         60,
         31,
         {{0, "21:58"},
          {2, "22:00"},
          {12, "22:10"},
          {22, "22:20"},
          {31, "22:29"},
          {32, "22:30"},
          {42, "22:40"},
          {52, "22:50"}},
         "a day's wait between nights does not stretch the steps; the next night starts at its own time"},
    };
    for (const auto& night : cases) {
        FrameLog log;
        for (int index = 0; index < night.frames; ++index) {
            FrameReport made = report(QStringLiteral("f%1.fits").arg(index), FrameVerdict::accepted);
            // 86400 seconds make the day between the nights; -1 as the first frame of the next
            // night means that there is none.
            made.arrived = dusk.addSecs(qint64(index) * night.seconds_apart +
                                        (night.next_night_from >= 0 && index >= night.next_night_from ? 86400 : 0));
            log.add(made);
        }
        FrameQualityPlot plot;
        plot.apply(log, FrameLogChanges{true, 0, {}});
        std::vector<std::pair<std::size_t, QString>> ticks;
        for (const FrameQualityPlot::TimeTick& tick : plot.time_ticks()) ticks.emplace_back(tick.frame, tick.text);
        // The expected texts are turned into QString so that the comparison is of their characters
        // and not of pointers.
        std::vector<std::pair<std::size_t, QString>> expected;
        for (const auto& [frame, text] : night.ticks) expected.emplace_back(frame, QLatin1String(text));
        EXPECT_EQ(ticks, expected) << night.why;
    }
}

TEST(FramesPanel, ReadsOutTheNewestStackedFramesStarSize) {
    Panel shown;
    EXPECT_EQ(shown.label("lbl_live_fwhm"), QStringLiteral("FWHM \u2013")) << "before any frame";
    FrameLog log;
    FrameReport reference = report(QStringLiteral("a.fits"), FrameVerdict::reference, 2.456);
    reference.quality.fwhm_arcsec = 3.791;
    // The steps build on each other in one log. The rejected 6.1 px frame must leave the readout
    // as it was; the accepted one without a pixel scale replaces it and takes the arcsecond line
    // away.
    const struct {
        FrameReport added;
        const char* shown;
        const char* why;
    } steps[] = {
        {reference, "FWHM 2.46 px\n3.79\u2033", "with the pixel scale, on the sky too"},
        {report(QStringLiteral("b.fits"), FrameVerdict::rejected, 6.1), "FWHM 2.46 px\n3.79\u2033",
         "a frame kept out is not what the stack gets"},
        {report(QStringLiteral("c.fits"), FrameVerdict::accepted, 2.7), "FWHM 2.70 px", "without the scale"},
    };
    for (const auto& step : steps) {
        log.add(step.added);
        shown.panel.refresh(log, true);
        // The expected texts contain the double prime sign, which takes several bytes in UTF-8, so
        // they cannot be read as Latin-1.
        EXPECT_EQ(shown.label("lbl_live_fwhm"), QString::fromUtf8(step.shown)) << step.why;
    }
    // Drops c.fits. The frame before it was rejected, so the readout goes back to the reference,
    // arcseconds included.
    log.mark_last_stacked_dropped();
    shown.panel.refresh(log, true);
    EXPECT_EQ(shown.label("lbl_live_fwhm"), QStringLiteral("FWHM 2.46 px\n3.79\u2033"))
        << "a dropped frame left the stack";
    // The readout has to be set in larger type than the counts beside it.
    EXPECT_GT(shown.panel.findChild<QLabel*>(QStringLiteral("lbl_live_fwhm"))->font().pointSizeF(),
              shown.panel.findChild<QLabel*>(QStringLiteral("lbl_frames_accepted"))->font().pointSizeF());
}
