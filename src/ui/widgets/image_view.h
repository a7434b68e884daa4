#pragma once
// The central picture view: pans with the hand, zooms with the wheel and the menu commands.
// The main window gives it a new scene with one pixmap item at every reset. A caption over the
// picture's corner can say what the picture is, when it is not the stack.

#include <QGraphicsView>

class QLabel;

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

    // Shown in the upper left corner over the picture; an empty text hides it. Its colours are
    // those of the day or the night look active when it is set.
    void set_caption(const QString& text);
    QString caption() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static constexpr double ZOOM_FACTOR = 1.1;
    QLabel* _caption = nullptr;
};

}  // namespace nightloom
