#include "image_view.h"

#include "ui/looks/night_mode.h"

#include <QGraphicsItem>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>

namespace nightloom {

ImageView::ImageView(QWidget* parent) : QGraphicsView(parent) {
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    // A picture fitted while scroll bars were shown stays centred when they go, and so does
    // the middle of the picture when the window is resized.
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setBackgroundBrush(QColor(0x22, 0x22, 0x22));
}

void ImageView::zoom_in() { scale(ZOOM_FACTOR, ZOOM_FACTOR); }

// The inverse factor, so one step out undoes one step in, up to rounding.
void ImageView::zoom_out() { scale(1 / ZOOM_FACTOR, 1 / ZOOM_FACTOR); }

void ImageView::reset_zoom() { resetTransform(); }

// Without a scene or an item the current zoom stays as it is.
void ImageView::adjustZoom() {
    if (!scene()) return;
    const QList<QGraphicsItem*> items = scene()->items();
    if (items.isEmpty()) return;
    fitInView(items.first(), Qt::KeepAspectRatio);
}

void ImageView::set_caption(const QString& text) {
    if (!_caption) {
        _caption = new QLabel(this);
        _caption->setObjectName(QStringLiteral("image_caption"));
        _caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        _caption->move(8, 8);
    }
    // Whatever the picture under it, light or dark, the caption reads on its own dark box.
    _caption->setStyleSheet(night_mode::is_active()
                                ? QStringLiteral("color: #cc0000; background: rgba(0, 0, 0, 200); padding: 3px 6px;")
                                : QStringLiteral("color: #ffd070; background: rgba(0, 0, 0, 170); padding: 3px 6px;"));
    _caption->setText(text);
    _caption->adjustSize();
    _caption->setVisible(!text.isEmpty());
}

QString ImageView::caption() const { return _caption && !_caption->isHidden() ? _caption->text() : QString(); }

void ImageView::wheelEvent(QWheelEvent* event) {
    // One step per event whatever the delta; a horizontal wheel zooms out.
    event->angleDelta().y() > 0 ? zoom_in() : zoom_out();
    event->accept();
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    adjustZoom();
    event->accept();
}

// The right button stops here; the others must reach the base class, which starts the hand drag.
void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        reset_zoom();
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

}  // namespace nightloom
