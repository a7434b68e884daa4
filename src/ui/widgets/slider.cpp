/*
 * A double click goes through setValue, so valueChanged is emitted only if the position really
 * moves.
 */
#include "slider.h"

#include <QMouseEvent>

namespace nightloom {

Slider::Slider(QWidget* parent) : QSlider(parent) {}

void Slider::mouseDoubleClickEvent(QMouseEvent* event) {
    setValue(_default_value);
    event->accept();
}

}  // namespace nightloom
