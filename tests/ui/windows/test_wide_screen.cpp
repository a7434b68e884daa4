// The main window on a 1280 × 720 screen in every language: the Frames panel beside the log,
// under the picture.

#include "on_screen_fixture.h"

#include "ui/widgets/frame_table_model.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

class WideScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(WideScreen, TheFramesTableShowsWhatTheUserActsOnWithoutScrolling) {
    OnScreenWindow fixture{QLatin1String(GetParam())};
    MainWindow& window = fixture.window();
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    OnScreenWindow::settle();
    ASSERT_EQ(window.size(), QSize(1280, 720));
    ASSERT_TRUE(fixture.child<QDockWidget>("frames_dock")->isVisible());
    auto* table = fixture.child<QTableView>("frame_table");
    const QHeaderView* columns = table->horizontalHeader();
    for (const int column : {FrameTableModel::TIME, FrameTableModel::VERDICT, FrameTableModel::FWHM,
                             FrameTableModel::STARS, FrameTableModel::TRANSPARENCY, FrameTableModel::SKY}) {
        const QString title = table->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_LE(columns->sectionViewportPosition(column) + columns->sectionSize(column), table->viewport()->width())
            << qPrintable(title) << " is out of sight";
        EXPECT_GE(columns->sectionSize(column), columns->sectionSizeHint(column)) << qPrintable(title) << " is cut";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WideScreen, ::testing::Values("en", "fr", "ru"));

}  // namespace
