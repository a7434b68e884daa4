// The main window on a 1024 × 600 screen in every language, with the web server running and
// a long scan folder path: within the screen, and every control of the panels reachable.

#include "on_screen_fixture.h"

#include "model/live_data.h"
#include "ui/widgets/elided_label.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStatusTipEvent>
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

// Every control of the panels that is meant to be seen now.
QList<QWidget*> panel_controls(const QWidget& window) {
    QList<QWidget*> controls;
    for (const QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        for (QWidget* widget : dock->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                                 (qobject_cast<QAbstractSlider*>(widget) && !qobject_cast<QScrollBar*>(widget));
            if (control && widget->isVisibleTo(&window)) controls << widget;
        }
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
    const QList<QWidget*> controls = panel_controls(window);
    QStringList names;
    for (QWidget* control : controls) {
        names << control->objectName();
        EXPECT_TRUE(reachable(window, *control)) << qPrintable(control->objectName());
        // The dock's own title buttons are drawn at the title bar's size.
        if (qobject_cast<QDockWidget*>(control->parentWidget())) continue;
        EXPECT_EQ(control->size(), control->size().expandedTo(control->minimumSizeHint()))
            << qPrintable(control->objectName()) << " is squeezed";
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

    // A control's tip in the status bar gets the bar's width: the labels step aside.
    auto* apply = fixture.child<QPushButton>("btn_stretch_apply");
    QStatusTipEvent tip(apply->statusTip());
    QCoreApplication::sendEvent(apply, &tip);
    EXPECT_EQ(window.statusBar()->currentMessage(), apply->statusTip());
    for (const ElidedLabel* label : labels) EXPECT_FALSE(label->isVisible()) << qPrintable(label->objectName());
    EXPECT_LT(window.statusBar()->fontMetrics().horizontalAdvance(apply->statusTip()), window.statusBar()->width());
    window.statusBar()->clearMessage();
    for (const ElidedLabel* label : labels) EXPECT_TRUE(label->isVisible()) << qPrintable(label->objectName());
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowFit, ::testing::Values("en", "fr", "ru"));

}  // namespace
