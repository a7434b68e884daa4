#pragma once
// Binding between the enhancement stages' parameters and the processing panel's controls.
// Every function takes a list of parameters and a list of controls matched by position; the
// pairs stop at the end of the shorter list.
//
// Supported pairs: a range parameter with a QSlider (position = value / span * 255, truncated;
// value = position / 255 * span, the minimum never added), a switch parameter with a QCheckBox
// and a list parameter with a QComboBox (values unchanged). Any other pair throws
// UnsupportedParamMapping, after the earlier pairs have been copied.

#include "core/errors.h"
#include "model/params.h"

#include <vector>

class QWidget;

namespace nightloom {

class Slider;

class UnsupportedParamMapping : public NightloomException {
public:
    UnsupportedParamMapping(const QString& parameter_type, const QString& control_type);
};

// A control of none of the supported kinds.
class UnknownWidget : public NightloomException {
public:
    using NightloomException::NightloomException;
};

using ControlList = std::vector<QWidget*>;

// Copies each control's value into its parameter.
void update_params_from_controls(const ParameterList& parameters, const ControlList& controls);
// Shows each parameter's value in its control, with the parameter's description as tool tip.
void update_controls_from_params(const ParameterList& parameters, const ControlList& controls);
// Every parameter back to its default, then shown in the controls.
void init_params(const ParameterList& parameters, const ControlList& controls);
// Gives each slider the position of its range parameter's default as its own default.
void set_sliders_defaults(const ParameterList& range_parameters, const std::vector<Slider*>& sliders);

}  // namespace nightloom
