#include "params_utils.h"

#include "core/errors.h"
#include "core/log.h"
#include "ui/widgets/slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

#include <algorithm>
#include <functional>

namespace nightloom {

namespace {
const NightloomLogAdapter logger("nightloom.ui");

using ControlGetter = std::function<ParameterValue(QWidget*)>;
using ControlSetter = std::function<void(QWidget*, const ParameterValue&)>;

QString parameter_type_name(const ProcessingParameter& parameter) {
    if (dynamic_cast<const RangeParameter*>(&parameter)) return QStringLiteral("RangeParameter");
    if (dynamic_cast<const SwitchParameter*>(&parameter)) return QStringLiteral("SwitchParameter");
    if (dynamic_cast<const ListParameter*>(&parameter)) return QStringLiteral("ListParameter");
    return QStringLiteral("ProcessingParameter");
}

QString control_type_name(const QWidget* control) { return QString::fromLatin1(control->metaObject()->className()); }

void _check_param_control_pairing(const ProcessingParameter& parameter, QWidget* control) {
    const bool supported = (dynamic_cast<const RangeParameter*>(&parameter) && qobject_cast<QSlider*>(control)) ||
                           (dynamic_cast<const SwitchParameter*>(&parameter) && qobject_cast<QCheckBox*>(control)) ||
                           (dynamic_cast<const ListParameter*>(&parameter) && qobject_cast<QComboBox*>(control));
    if (!supported) throw UnsupportedParamMapping(parameter_type_name(parameter), control_type_name(control));
}

ControlGetter _get_control_getter_function(QWidget* control) {
    if (qobject_cast<QSlider*>(control))
        return [](QWidget* c) { return ParameterValue(static_cast<long long>(static_cast<QSlider*>(c)->value())); };
    if (qobject_cast<QCheckBox*>(control))
        return [](QWidget* c) { return ParameterValue(static_cast<QCheckBox*>(c)->isChecked()); };
    if (qobject_cast<QComboBox*>(control))
        return [](QWidget* c) { return ParameterValue(static_cast<QComboBox*>(c)->currentText()); };
    throw UnknownWidget(QStringLiteral("Could not get getter function"),
                        QStringLiteral("We don't know anything about ") + control_type_name(control));
}

ControlSetter _get_control_setter_function(QWidget* control) {
    if (qobject_cast<QSlider*>(control))
        return [](QWidget* c, const ParameterValue& v) {
            static_cast<QSlider*>(c)->setValue(static_cast<int>(std::get<long long>(v)));
        };
    if (qobject_cast<QCheckBox*>(control))
        return [](QWidget* c, const ParameterValue& v) { static_cast<QCheckBox*>(c)->setChecked(std::get<bool>(v)); };
    if (qobject_cast<QComboBox*>(control))
        return [](QWidget* c, const ParameterValue& v) {
            auto* combo = static_cast<QComboBox*>(c);
            combo->setCurrentIndex(combo->findText(std::get<QString>(v)));
        };
    throw UnknownWidget(QStringLiteral("Could not get setter function"),
                        QStringLiteral("We don't know anything about ") + control_type_name(control));
}

int _compute_slider_value_from_param_value(double value, double span) {
    return static_cast<int>(value / span * Slider::MAX_VALUE);
}

double _compute_param_value_from_slider_value(const RangeParameter& parameter, long long position) {
    // Multiplying first keeps whole results exact: 128 on the white slider is 32896, not 32895.99...
    return static_cast<double>(position) * (parameter.maximum - parameter.minimum) / Slider::MAX_VALUE;
}

void _update_param_from_control(ProcessingParameter& parameter, QWidget* control) {
    _check_param_control_pairing(parameter, control);
    ParameterValue value = _get_control_getter_function(control)(control);
    if (const auto* range = dynamic_cast<const RangeParameter*>(&parameter))
        value = _compute_param_value_from_slider_value(*range, std::get<long long>(value));
    parameter.set_value(value);
    logger.debug(QStringLiteral("New value for ") + parameter.name + QStringLiteral(" : ") + to_trace_text(value));
}

void _update_control_from_param(QWidget* control, const ProcessingParameter& parameter) {
    _check_param_control_pairing(parameter, control);
    ParameterValue value = parameter.value();
    if (const auto* range = dynamic_cast<const RangeParameter*>(&parameter))
        value = static_cast<long long>(
            _compute_slider_value_from_param_value(parameter.number(), range->maximum - range->minimum));
    _get_control_setter_function(control)(control, value);
    control->setToolTip(parameter.description);
}

std::size_t pair_count(const ParameterList& parameters, const ControlList& controls) {
    return std::min(parameters.size(), controls.size());
}
}  // namespace

UnsupportedParamMapping::UnsupportedParamMapping(const QString& parameter_type, const QString& control_type)
    : NightloomException(QStringLiteral("Unsupported parameter / control pair"),
                         QStringLiteral("No recipe for couple ") + parameter_type + QLatin1Char('/') + control_type) {}

void update_params_from_controls(const ParameterList& parameters, const ControlList& controls) {
    for (std::size_t i = 0; i < pair_count(parameters, controls); ++i)
        _update_param_from_control(*parameters[i], controls[i]);
}

void update_controls_from_params(const ParameterList& parameters, const ControlList& controls) {
    for (std::size_t i = 0; i < pair_count(parameters, controls); ++i)
        _update_control_from_param(controls[i], *parameters[i]);
}

void init_params(const ParameterList& parameters, const ControlList& controls) {
    for (const ParameterPtr& parameter : parameters) parameter->init();
    update_controls_from_params(parameters, controls);
}

void set_sliders_defaults(const ParameterList& range_parameters, const std::vector<Slider*>& sliders) {
    for (std::size_t i = 0; i < std::min(range_parameters.size(), sliders.size()); ++i) {
        const auto* range = dynamic_cast<const RangeParameter*>(range_parameters[i].get());
        if (!range) continue;
        sliders[i]->set_default_value(
            _compute_slider_value_from_param_value(as_number(range->default_value), range->maximum - range->minimum));
    }
}

}  // namespace nightloom
