// Where the panels sit, the picture fitted again as they come and go, and the status tips.

#include "main_window.h"
#include "ui_stack_window.h"

#include "ui/widgets/elided_label.h"
#include "ui/widgets/frames_panel.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

namespace nightloom {

namespace {
// Below this, panels around the picture would leave it the smallest thing in the window.
constexpr QSize SPREAD_PANELS_SCREEN{1200, 640};
constexpr QMargins PANEL_MARGINS{4, 4, 4, 4};
// The share of the window's height the panels under the picture may take at first.
constexpr double BOTTOM_PANELS_MOST_HEIGHT = 0.3;

bool is_small_screen(const QRect& window_geometry) {
    const QScreen* screen = QGuiApplication::screenAt(window_geometry.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QSize available = screen->availableGeometry().size();
    return available.width() < SPREAD_PANELS_SCREEN.width() || available.height() < SPREAD_PANELS_SCREEN.height();
}
}  // namespace

void MainWindow::_arrange_panels(const QRect& window_geometry) {
    if (is_small_screen(window_geometry)) {
        // One side panel of tabs: the picture keeps the full height and most of the width.
        _ui->log_dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        QDockWidget* const first = _ui->session_dock;
        addDockWidget(Qt::RightDockWidgetArea, first);
        for (QDockWidget* dock : {_ui->processing_dock, _ui->frames_dock, _ui->log_dock}) {
            addDockWidget(Qt::RightDockWidgetArea, dock);
            tabifyDockWidget(first, dock);
        }
        first->raise();
        // Tabs on the outer side, where the panel's height gives every name its whole length:
        // under the panel they would share its narrow width and be cut to a few letters.
        setTabPosition(Qt::RightDockWidgetArea, QTabWidget::East);
        // The rows that would set the panel's width in the longer languages, one above the other.
        _ui->frames_panel->set_stacked(true);
        _ui->lyt_image_saver->setDirection(QBoxLayout::TopToBottom);
        // Narrow margins: the panel's every pixel is taken from the picture.
        for (QWidget* contents : {_ui->session_dock_contents, _ui->processing_dock_contents})
            contents->layout()->setContentsMargins(PANEL_MARGINS);
        // The picture to the edges: the side tabs took their width from it.
        _ui->lyt_central->setContentsMargins(QMargins());
    } else {
        // Beside the log, under the picture: the table wants width more than height.
        splitDockWidget(_ui->log_dock, _ui->frames_dock, Qt::Horizontal);
    }
    const std::array<std::pair<QDockWidget*, QAction*>, 4> panels{{
        {_ui->session_dock, _ui->action_show_session_controls},
        {_ui->log_dock, _ui->action_show_session_log},
        {_ui->processing_dock, _ui->action_show_processing_panel},
        {_ui->frames_dock, _ui->action_show_frames_panel},
    }};
    for (const auto& [dock, action] : panels) {
        // A panel behind another tab is still shown: the menu's check follows showing and
        // hiding only, not the tab in front, and showing a panel brings its tab to the front.
        disconnect(dock, &QDockWidget::visibilityChanged, action, &QAction::setChecked);
        connect(dock->toggleViewAction(), &QAction::toggled, action, &QAction::setChecked);
        connect(action, &QAction::triggered, dock, [panel = dock](bool shown) {
            if (shown) panel->raise();
        });
        // Only then does the picture's room change.
        connect(dock->toggleViewAction(), &QAction::toggled, this, [this] { _refit_on_resize = true; });
    }
    _ui->image_view->installEventFilter(this);
}

void MainWindow::_size_panels() {
    if (dockWidgetArea(_ui->log_dock) == Qt::BottomDockWidgetArea) {
        // The Frames panel as high as it would like where that leaves the picture most of the
        // height, else as high as it must be to be seen whole, its plot's time axis included;
        // only where even that is too much does the picture keep the height, and the panel scroll.
        const int chrome = _ui->frames_dock->height() - _ui->frames_dock->widget()->height();
        const int most = static_cast<int>(height() * BOTTOM_PANELS_MOST_HEIGHT);
        int wanted = _ui->frames_panel->sizeHint().height() + chrome;
        if (wanted > most) wanted = _ui->frames_panel->minimumSizeHint().height() + chrome;
        resizeDocks({_ui->log_dock},
                    {std::clamp(wanted, LOG_DOCK_INITIAL_HEIGHT, std::max(most, LOG_DOCK_INITIAL_HEIGHT))},
                    Qt::Vertical);
        return;
    }
    // The side panel as narrow as its widest tab allows: every pixel more is the picture's.
    // Once the first layout is done, which would otherwise give the panel its wish.
    QTimer::singleShot(0, this, [this] {
        int narrowest = 0;
        for (const QDockWidget* dock : {_ui->session_dock, _ui->log_dock, _ui->processing_dock, _ui->frames_dock})
            narrowest = std::max(narrowest, dock->minimumSizeHint().width());
        resizeDocks({_ui->session_dock}, {narrowest}, Qt::Horizontal);
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _ui->image_view && event->type() == QEvent::Resize && _refit_on_resize) {
        _refit_on_resize = false;
        _ui->image_view->adjustZoom();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::_setup_status_tips() {
    // In the menu bar's free end, beside the menus: over the status bar, a tip would hide the
    // figures it tells of.
    _lbl_status_tip = new ElidedLabel(menuBar());
    _lbl_status_tip->setObjectName(QStringLiteral("lbl_status_tip"));
    _lbl_status_tip->set_elide_mode(Qt::ElideRight);
    _lbl_status_tip->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _lbl_status_tip->setContentsMargins(12, 0, 6, 0);
    _lbl_status_tip->hide();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        // The menus keep their place: the tip gets what they leave, cut where it needs more.
        const QList<QAction*> menus = menuBar()->actions();
        const int menus_end = menus.isEmpty() ? 0 : menuBar()->actionGeometry(menus.last()).right() + 1;
        _lbl_status_tip->setGeometry(menus_end, 0, std::max(0, menuBar()->width() - menus_end), menuBar()->height());
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        _lbl_status_tip->setText(tip);
        _lbl_status_tip->setVisible(!tip.isEmpty());
        return true;
    }
    return QMainWindow::event(event);
}

}  // namespace nightloom
