#pragma once
// Binding between the enhancement stages' parameters and the processing panel's controls. Each
// binding names one parameter and the control that shows it, and the kinds pair up when the
// binding is written: a range parameter with a slider (position = value / span * 255,
// truncated; value = position / 255 * span, the minimum never added), a switch parameter with
// a check box and a list parameter with a combo box (values unchanged).

#include "model/params.h"

#include <memory>
#include <variant>
#include <vector>

class QCheckBox;
class QComboBox;
class QSlider;
class QWidget;

namespace nightloom {

class ParameterBinding {
public:
    ParameterBinding(std::shared_ptr<RangeParameter> parameter, QSlider* slider);
    ParameterBinding(std::shared_ptr<SwitchParameter> parameter, QCheckBox* check_box);
    ParameterBinding(std::shared_ptr<ListParameter> parameter, QComboBox* list);

    ProcessingParameter& parameter() const;
    // The control's value into the parameter.
    void update_param_from_control() const;
    // The parameter's value into the control, with the parameter's description as tool tip.
    // Neither emits the control's click signal.
    void update_control_from_param() const;
    // Sliders and lists back to their parameter's default, the parameter left as it is; a
    // check box keeps its state.
    void show_default() const;
    // A slider remembers the position of its parameter's default, for a double click.
    void set_slider_default() const;
    // The slider or list, to be enabled with its group; a check box gives nothing.
    QWidget* adjuster() const;

private:
    template <typename Parameter, typename Control>
    struct Pair {
        std::shared_ptr<Parameter> parameter;
        Control* control;
    };
    std::variant<Pair<RangeParameter, QSlider>, Pair<SwitchParameter, QCheckBox>, Pair<ListParameter, QComboBox>> _pair;
};

using ParameterBindings = std::vector<ParameterBinding>;

// Copies each control's value into its parameter.
void update_params_from_controls(const ParameterBindings& bindings);
// Shows each parameter's value in its control, with the parameter's description as tool tip.
void update_controls_from_params(const ParameterBindings& bindings);
// Every parameter back to its default, then shown in the controls.
void init_params(const ParameterBindings& bindings);
// Gives each slider the position of its range parameter's default as its own default.
void set_sliders_defaults(const ParameterBindings& bindings);

// The slider position of a value over a range of the given span, and back.
int slider_position(double value, double span);
double slider_value(int position, double span);

}  // namespace nightloom
