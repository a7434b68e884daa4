// The main window on a 1280 × 720 or a 1920 × 1080 screen in every language: the Frames panel
// beside the log, under the picture.

#include "on_screen_fixture.h"

#include "ui/widgets/frame_table_model.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

// The parameter is the language code that a test hands to OnScreenWindow, so another language
// needs only one more entry in the list at the end.
class WideScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(WideScreen, TheFramesTableShowsWhatTheUserActsOnWithoutScrolling) {
    OnScreenWindow fixture{QLatin1String(GetParam())};
    MainWindow& window = fixture.window();
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    OnScreenWindow::settle();
    // With less width the column checks below could fail for want of room, so the test ends here
    // instead.
    ASSERT_GE(window.width(), 1280);
    ASSERT_TRUE(fixture.child<QDockWidget>("frames_dock")->isVisible());
    auto* table = fixture.child<QTableView>("frame_table");
    const QHeaderView* columns = table->horizontalHeader();
    for (const int column : {FrameTableModel::TIME, FrameTableModel::VERDICT, FrameTableModel::FWHM,
                             FrameTableModel::STARS, FrameTableModel::TRANSPARENCY, FrameTableModel::SKY}) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        // The sum is the column's right edge in viewport coordinates: a column that starts at 500
        // and is 80 wide needs a viewport of at least 580.
        EXPECT_LE(columns->sectionViewportPosition(column) + columns->sectionSize(column), table->viewport()->width())
            << qPrintable(title) << " is out of sight";
        // The hint is the width the header needs for the title, so a narrower column would be in
        // sight yet unreadable.
        EXPECT_GE(columns->sectionSize(column), columns->sectionSizeHint(column)) << qPrintable(title) << " is cut";
    }
}

TEST_P(WideScreen, TheFramesPanelIsSeenWholeWhereThePictureKeepsMostOfTheHeight) {
    // Started on the whole screen, as the first start is.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The size goes in through the settings, not through setGeometry() afterwards: with 1280 × 720
    // available the line reads "window_geometry = 0,0,1280,720".
    OnScreenWindow fixture(QLatin1String(GetParam()),
                           QStringLiteral("window_geometry = 0,0,%1,%2\n").arg(screen.width()).arg(screen.height()));
    MainWindow& window = fixture.window();
    OnScreenWindow::settle();
    auto* plot = fixture.child<QWidget>("frame_plot");
    auto* scroll = fixture.child<QScrollArea>("frames_dock_scroll");
    ASSERT_NE(scroll, nullptr);
    // mapTo() does not clip, so a plot that lies below the fold gets a place outside the
    // viewport's rectangle. Nothing is scrolled first: the panel must show it as it opens.
    const QRect plot_place(plot->mapTo(scroll->viewport(), QPoint(0, 0)), plot->size());
    const bool whole = scroll->viewport()->rect().contains(plot_place);
    EXPECT_TRUE(whole) << "the plot and its time axis in sight";
    for (const char* name : {"lbl_live_fwhm", "lbl_frames_failed", "grp_quality_gate", "btn_drop_last_frame"}) {
        const auto* part = fixture.child<QWidget>(name);
        EXPECT_TRUE(
            scroll->viewport()->rect().contains(QRect(part->mapTo(scroll->viewport(), QPoint(0, 0)), part->size())))
            << name << " out of sight";
    }
    const auto* log = fixture.child<QDockWidget>("log_dock");
    // In a window 720 high the log may take 216 pixels, plus one to allow for rounding.
    EXPECT_LE(log->height(), window.height() * 0.3 + 1) << "the picture keeps the larger share";
}

INSTANTIATE_TEST_SUITE_P(Languages, WideScreen, ::testing::Values("en", "fr", "ru"));

}  // namespace
