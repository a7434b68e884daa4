#pragma once
// An enhancement slider: remembers a default position and goes back to it on a double click.

#include <QSlider>

namespace nightloom {

class Slider : public QSlider {
    Q_OBJECT
public:
    // The position that stands for a parameter's whole range.
    static constexpr int MAX_VALUE = 255;

    explicit Slider(QWidget* parent = nullptr);

    void set_default_value(int value) { _default_value = value; }
    int default_value() const { return _default_value; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int _default_value = 0;
};

}  // namespace nightloom
