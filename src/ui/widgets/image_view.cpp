#include "image_view.h"

#include <QGraphicsItem>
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

void ImageView::zoom_out() { scale(1 / ZOOM_FACTOR, 1 / ZOOM_FACTOR); }

void ImageView::reset_zoom() { resetTransform(); }

void ImageView::adjustZoom() {
    if (!scene()) return;
    const QList<QGraphicsItem*> items = scene()->items();
    if (items.isEmpty()) return;
    fitInView(items.first(), Qt::KeepAspectRatio);
}

void ImageView::wheelEvent(QWheelEvent* event) {
    // One step per event whatever the delta; a horizontal wheel zooms out.
    event->angleDelta().y() > 0 ? zoom_in() : zoom_out();
    event->accept();
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* event) {
    adjustZoom();
    event->accept();
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        reset_zoom();
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

}  // namespace nightloom
