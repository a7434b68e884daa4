/*
 * Fits window rectangles into a screen's usable area and lets dock panels be lower than their
 * contents. The arithmetic sits in fitted_into(), which restorable_geometry() applies to a saved
 * rectangle and keep_frame_within_screen() to a live window's frame. make_scrollable() is
 * independent of them: its scroll area passes the contents' width needs on to the dock's layout.
 */
#include "screen_fit.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

namespace nightloom {

namespace {
// Scrolls up and down only: as wide as its contents need with room for the vertical scroll
// bar, so that nothing is ever cut at the side and no second scroll bar is needed.
class PanelScrollArea : public QScrollArea {
public:
    explicit PanelScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }

    // Has to come before any layout asks for a size: both hints dereference widget().
    void set_contents(QWidget* contents) {
        setWidget(contents);
        contents->installEventFilter(this);
    }

    QSize minimumSizeHint() const override {
        return {widget()->minimumSizeHint().width() + scroll_bar_width(), QScrollArea::minimumSizeHint().height()};
    }

    QSize sizeHint() const override {
        const QSize contents = widget()->sizeHint();
        return {contents.width() + scroll_bar_width(), contents.height()};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The contents changed their needs (a longer text): so do we, for the dock's layout.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    int scroll_bar_width() const { return verticalScrollBar()->sizeHint().width(); }
};
}  // namespace

QRect fitted_into(const QRect& wanted, const QRect& available) {
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(available.size()));
    // QRect's right() is left + width - 1, hence the + 1. In a 1024 wide area starting at 0, a 400
    // wide window wanted at 900 lands at 1023 - 400 + 1 = 624. Shrinking first keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() - fitted.height() + 1));
    return fitted;
}

QRect restorable_geometry(const QRect& saved) {
    const QScreen* screen = QGuiApplication::screenAt(saved.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? fitted_into(saved, screen->availableGeometry()) : saved;
}

void keep_frame_within_screen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen || window.isMaximized() || window.isFullScreen()) return;
    const QRect frame = window.frameGeometry();
    const QRect fitted = fitted_into(frame, screen->availableGeometry());
    if (fitted == frame) return;
    // setGeometry() takes the area inside the frame, so the frame's shift and shrinkage are
    // applied to that.
    const QRect inner = window.geometry();
    window.setGeometry(
        QRect(inner.topLeft() + (fitted.topLeft() - frame.topLeft()), inner.size() - (frame.size() - fitted.size())));
}

void make_scrollable(QDockWidget* dock) {
    // The dock must have contents already. The scroll area becomes their parent before it takes
    // their place.
    QWidget* contents = dock->widget();
    auto* scroll = new PanelScrollArea(dock);
    scroll->setObjectName(dock->objectName() + QStringLiteral("_scroll"));
    scroll->set_contents(contents);
    dock->setWidget(scroll);
}

}  // namespace nightloom
