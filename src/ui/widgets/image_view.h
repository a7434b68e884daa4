#pragma once
// The central picture view: pans with the hand, zooms with the wheel and the menu commands.
// The main window gives it a new scene with one pixmap item at every reset.

#include <QGraphicsView>

namespace nightloom {

class ImageView : public QGraphicsView {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    void zoom_in();
    void zoom_out();
    // Back to 1:1.
    void reset_zoom();
    // Fits the scene's first item into the view, keeping its aspect ratio.
    void adjustZoom();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static constexpr double ZOOM_FACTOR = 1.1;
};

}  // namespace nightloom
