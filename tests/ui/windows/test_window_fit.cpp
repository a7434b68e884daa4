// The main window on a 1024 × 600 screen in every language, with the web server running and
// a long scan folder path: within the screen, and every control of the panels reachable.

#include "on_screen_fixture.h"

#include "model/labels.h"
#include "model/live_data.h"
#include "ui/widgets/elided_label.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {

QRect in_window(const QWidget& window, const QWidget& widget) {
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// Scrolls the control into view as the user would, then tells whether the whole of it can be seen.
bool reachable(const QWidget& window, QWidget& control) {
    QRect visible = window.rect();
    for (QWidget* parent = control.parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
            scroll->ensureWidgetVisible(&control, 0, 0);
            visible &= in_window(window, *scroll->viewport());
        }
    }
    const QRect place = in_window(window, control);
    return !place.isEmpty() && visible.contains(place);
}

// Every control of the panel that is meant to be seen now.
QList<QWidget*> panel_controls(const QWidget& window, const QDockWidget& dock) {
    QList<QWidget*> controls;
    for (QWidget* widget : dock.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                             (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
        if (control && widget->isVisibleTo(&window)) controls << widget;
    }
    return controls;
}

class WindowFit : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowFit, EverythingWithinA1024x600Screen) {
    // Saved on a larger screen.
    OnScreenWindow fixture(QLatin1String(GetParam()), QStringLiteral("window_geometry = 50,100,1400,900\n"));
    MainWindow& window = fixture.window();
    ASSERT_TRUE(fixture.live_data().web_server_is_running());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1024, 600));

    EXPECT_TRUE(screen.contains(window.frameGeometry())) << "restored within the screen";
    const QSize minimum = window.minimumSizeHint().expandedTo(window.minimumSize());
    EXPECT_LE(minimum.width(), screen.width());
    EXPECT_LE(minimum.height(), screen.height());

    // As large as the screen, as when maximised.
    window.setGeometry(screen);
    OnScreenWindow::settle();
    EXPECT_EQ(window.size(), screen.size()) << "nothing makes the window outgrow the screen";
    QStringList names;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        // Panels that share a place as tabs are seen one at a time.
        dock->raise();
        OnScreenWindow::settle();
        for (QWidget* control : panel_controls(window, *dock)) {
            names << control->objectName();
            EXPECT_TRUE(reachable(window, *control)) << qPrintable(control->objectName());
            // The dock's own title buttons are drawn at the title bar's size.
            if (qobject_cast<QDockWidget*>(control->parentWidget())) continue;
            EXPECT_EQ(control->size(), control->size().expandedTo(control->minimumSizeHint()))
                << qPrintable(control->objectName()) << " is squeezed";
        }
    }
    for (const char* name :
         {"btn_session_start", "sld_align_threshold", "btn_web_stop", "chk_save_every_image", "btn_follow_logs",
          "sld_stretch_strength", "btn_levels_apply", "sld_rgb_saturation", "btn_rgb_apply", "btn_drop_last_frame"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;

    // Status labels: within the window, cut where needed with the whole text in the tip.
    const QList<ElidedLabel*> labels = window.statusBar()->findChildren<ElidedLabel*>();
    ASSERT_EQ(labels.size(), 8);
    for (const ElidedLabel* label : labels)
        EXPECT_TRUE(window.rect().contains(in_window(window, *label))) << qPrintable(label->objectName());
    auto* scanner = fixture.child<ElidedLabel>("lbl_statusbar_scanner_status");
    ASSERT_TRUE(scanner->is_elided());
    // The path gives way first: another label is cut only once the path is down to its minimum.
    for (const ElidedLabel* label : labels) {
        if (label != scanner && label->is_elided()) {
            EXPECT_LE(scanner->width(), scanner->minimumSizeHint().width())
                << qPrintable(label->objectName()) << " is cut while the path has room to give";
        }
    }
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), scanner->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(scanner, &help);
    EXPECT_TRUE(QToolTip::text().contains(fixture.scan_folder()));
    QToolTip::hideText();

    // A control's tip has a place of its own: the figures in the status bar stay in sight.
    auto* apply = fixture.child<QPushButton>("btn_stretch_apply");
    auto* tip_label = fixture.child<ElidedLabel>("lbl_status_tip");
    ASSERT_NE(tip_label, nullptr);
    QStatusTipEvent tip(apply->statusTip());
    QCoreApplication::sendEvent(apply, &tip);
    OnScreenWindow::settle();
    EXPECT_EQ(tip_label->plain_text(), apply->statusTip());
    EXPECT_TRUE(tip_label->isVisible());
    EXPECT_TRUE(window.rect().contains(in_window(window, *tip_label)));
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
    for (const ElidedLabel* label : labels) EXPECT_TRUE(label->isVisible()) << qPrintable(label->objectName());
    QStatusTipEvent gone{QString()};
    QCoreApplication::sendEvent(apply, &gone);
    EXPECT_FALSE(tip_label->isVisible());
}

TEST_P(WindowFit, TheStatusBarCutsNoLabel) {
    OnScreenWindow fixture{QLatin1String(GetParam())};
    MainWindow& window = fixture.window();
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    // The longest states: a session running, the server's address, a frame's time.
    fixture.child<QPushButton>("btn_session_start")->click();
    fixture.live_data().set_last_timing(123.4);
    fixture.live_data().set_total_exposure_time(2 * 86400 + 3 * 3600);
    OnScreenWindow::settle();
    ASSERT_TRUE(fixture.live_data().session.is_running());
    EXPECT_LE(window.minimumSizeHint().expandedTo(window.minimumSize()).width(), window.width());
    const QList<ElidedLabel*> labels = window.statusBar()->findChildren<ElidedLabel*>();
    ASSERT_EQ(labels.size(), 8);
    for (const ElidedLabel* label : labels) {
        EXPECT_FALSE(label->is_cut()) << qPrintable(label->objectName()) << ": " << qPrintable(label->shown_text());
        EXPECT_FALSE(label->shown_text().contains(QChar(0x2026))) << qPrintable(label->shown_text());
    }
    // What a short form leaves out is in the tip.
    auto* scanner = fixture.child<ElidedLabel>("lbl_statusbar_scanner_status");
    EXPECT_FALSE(scanner->shown_text().contains(fixture.scan_folder()));
    EXPECT_TRUE(scanner->shown_text().endsWith(I18n::RUNNING_M())) << qPrintable(scanner->shown_text());
    auto* web = fixture.child<ElidedLabel>("lbl_statusbar_web_server_status");
    EXPECT_TRUE(web->shown_text().contains(QStringLiteral("http://127.0.0.1:")));
    // Short or whole, the address is a link. Told rather than opened: no browser here.
    web->setOpenExternalLinks(false);
    QSignalSpy activated(web, &QLabel::linkActivated);
    for (int x = 0; x < web->width() && activated.isEmpty(); x += 8)
        QTest::mouseClick(web, Qt::LeftButton, {}, QPoint(x, web->height() / 2));
    ASSERT_EQ(activated.count(), 1) << qPrintable(web->shown_text());
    EXPECT_TRUE(activated.at(0).at(0).toString().startsWith(QStringLiteral("http://127.0.0.1:")));

    // A stopped server has no address to show, and its state still fits.
    fixture.child<QPushButton>("btn_web_stop")->click();
    for (int i = 0; i < 200 && fixture.live_data().web_server_is_running(); ++i) QTest::qWait(50);
    ASSERT_FALSE(fixture.live_data().web_server_is_running());
    OnScreenWindow::settle();
    EXPECT_FALSE(web->is_cut()) << qPrintable(web->shown_text());
    EXPECT_TRUE(web->shown_text().endsWith(I18n::STOPPED_M())) << qPrintable(web->shown_text());
}

TEST_P(WindowFit, ThePictureHasMostOfA1024x600Window) {
    OnScreenWindow fixture{QLatin1String(GetParam())};
    MainWindow& window = fixture.window();
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    OnScreenWindow::settle();
    auto* view = fixture.child<QGraphicsView>("image_view");
    const auto area = [](const QSize& size) { return double(size.width()) * size.height(); };
    EXPECT_GE(area(view->viewport()->size()), 0.6 * area(window.size()))
        << view->viewport()->width() << " x " << view->viewport()->height();

    // Once the panels go, the picture is fitted to the room they left, whatever the zoom was.
    view->resetTransform();
    const QSize before = view->viewport()->size();
    fixture.child<QAction>("action_image_only")->trigger();
    OnScreenWindow::settle();
    ASSERT_NE(view->viewport()->size(), before);
    const QRectF picture = view->mapFromScene(view->sceneRect()).boundingRect();
    const QRectF room(QPointF(0, 0), QSizeF(view->viewport()->size()));
    EXPECT_TRUE(room.adjusted(-1, -1, 1, 1).contains(picture));
    EXPECT_TRUE(qAbs(picture.width() - room.width()) <= 6 || qAbs(picture.height() - room.height()) <= 6)
        << "fitted: touches two sides of the view";
}

TEST_P(WindowFit, EveryPanelsTabShowsItsWholeName) {
    OnScreenWindow fixture{QLatin1String(GetParam())};
    MainWindow& window = fixture.window();
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    OnScreenWindow::settle();
    QStringList names;
    for (const QTabBar* tabs : window.findChildren<QTabBar*>()) {
        if (!tabs->isVisible()) continue;
        const bool upright = tabs->shape() == QTabBar::RoundedEast || tabs->shape() == QTabBar::RoundedWest;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            names << tabs->tabText(tab);
            // What the tab bar itself asks for a name it need not cut.
            const int whole = tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab)) +
                              tabs->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, tabs);
            const QSize room = tabs->tabRect(tab).size();
            EXPECT_GE(upright ? room.height() : room.width(), whole) << qPrintable(tabs->tabText(tab)) << " is cut";
            EXPECT_TRUE(tabs->rect().contains(tabs->tabRect(tab))) << qPrintable(tabs->tabText(tab));
        }
    }
    QStringList titles;
    for (const QDockWidget* dock : window.findChildren<QDockWidget*>()) titles << dock->windowTitle();
    names.sort();
    titles.sort();
    EXPECT_EQ(names, titles) << "one tab for each panel, under the panel's own name";
}

TEST(WindowFirstStart, TakesTheWholeScreen) {
    // Smaller than the screen, as the default size is on a large one.
    OnScreenWindow fixture(QStringLiteral("en"), QStringLiteral("window_geometry = 10,10,600,400\n"), true);
    OnScreenWindow::settle();
    EXPECT_EQ(fixture.window().frameGeometry(), QGuiApplication::primaryScreen()->availableGeometry());
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFit, ::testing::Values("en", "fr", "ru"));

}  // namespace
