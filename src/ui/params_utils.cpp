/*
 * Ties processing parameters to the Qt controls that edit them. A ParameterBinding holds one
 * parameter and its control in a variant, and std::visit picks the conversion for that kind: a
 * range through slider positions, a switch through a check box, a list through a combo box's text.
 * Values travel either way, and the free functions at the end apply one step to a whole set of
 * bindings.
 */
#include "params_utils.h"

#include "core/log.h"
#include "ui/widgets/slider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>

namespace nightloom {

namespace {
const NightloomLogAdapter logger("nightloom.ui");

// Merges one lambda per kind of pair into a single visitor; std::visit does not compile while a
// kind lacks its lambda.
template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

double span_of(const RangeParameter& parameter) { return parameter.maximum - parameter.minimum; }
}  // namespace

// The cast drops the fraction: with a slider maximum of 255, the value 0.5 on a span of 1 gives
// 127.5, hence position 127, which slider_value reads back as about 0.498. The span must not be 0.
int slider_position(double value, double span) { return static_cast<int>(value / span * Slider::MAX_VALUE); }

double slider_value(int position, double span) {
    // Multiplying first keeps whole results exact: 128 on the white slider is 32896, not 32895.99...
    return static_cast<double>(position) * span / Slider::MAX_VALUE;
}

// The binding shares ownership of the parameter but holds the control as a plain pointer, so it
// must not be used once the widget is deleted.
ParameterBinding::ParameterBinding(std::shared_ptr<RangeParameter> parameter, QSlider* slider)
    : _pair(Pair<RangeParameter, QSlider>{std::move(parameter), slider}) {}

ParameterBinding::ParameterBinding(std::shared_ptr<SwitchParameter> parameter, QCheckBox* check_box)
    : _pair(Pair<SwitchParameter, QCheckBox>{std::move(parameter), check_box}) {}

ParameterBinding::ParameterBinding(std::shared_ptr<ListParameter> parameter, QComboBox* list)
    : _pair(Pair<ListParameter, QComboBox>{std::move(parameter), list}) {}

ProcessingParameter& ParameterBinding::parameter() const {
    return std::visit([](const auto& pair) -> ProcessingParameter& { return *pair.parameter; }, _pair);
}

void ParameterBinding::update_param_from_control() const {
    std::visit(Overloaded{
                   [](const Pair<RangeParameter, QSlider>& p) {
                       p.parameter->set_value(slider_value(p.control->value(), span_of(*p.parameter)));
                   },
                   [](const Pair<SwitchParameter, QCheckBox>& p) { p.parameter->set_value(p.control->isChecked()); },
                   [](const Pair<ListParameter, QComboBox>& p) { p.parameter->set_value(p.control->currentText()); },
               },
               _pair);
    // Read back from the parameter, so the log shows what it now holds rather than what the
    // control sent.
    logger.debug(QStringLiteral("New value for ") + parameter().name + QStringLiteral(" : ") +
                 to_trace_text(parameter().value()));
}

// Signals are not blocked here, so a control whose value really changes notifies its listeners.
void ParameterBinding::update_control_from_param() const {
    std::visit(Overloaded{
                   [](const Pair<RangeParameter, QSlider>& p) {
                       p.control->setValue(slider_position(p.parameter->number(), span_of(*p.parameter)));
                       p.control->setToolTip(p.parameter->description);
                   },
                   [](const Pair<SwitchParameter, QCheckBox>& p) {
                       p.control->setChecked(p.parameter->flag());
                       p.control->setToolTip(p.parameter->description);
                   },
                   [](const Pair<ListParameter, QComboBox>& p) {
                       const ParameterValue value = p.parameter->value();
                       const QString* text = std::get_if<QString>(&value);
                       // A value that is not text, or a text the list lacks (findText gives -1),
                       // leaves the combo box with nothing selected.
                       p.control->setCurrentIndex(text ? p.control->findText(*text) : -1);
                       p.control->setToolTip(p.parameter->description);
                   },
               },
               _pair);
}

// Sets the control without writing the parameter here; a check box stays as it is.
void ParameterBinding::show_default() const {
    std::visit(
        Overloaded{
            [](const Pair<RangeParameter, QSlider>& p) {
                p.control->setValue(slider_position(as_number(p.parameter->default_value), span_of(*p.parameter)));
            },
            [](const Pair<SwitchParameter, QCheckBox>&) {},
            [](const Pair<ListParameter, QComboBox>& p) {
                if (const auto* text = std::get_if<QString>(&p.parameter->default_value))
                    p.control->setCurrentText(*text);
            },
        },
        _pair);
}

void ParameterBinding::set_slider_default() const {
    // A plain QSlider fails the cast and is skipped. The default is handed over as a slider
    // position, not in the parameter's units.
    if (const auto* p = std::get_if<Pair<RangeParameter, QSlider>>(&_pair))
        if (auto* slider = qobject_cast<Slider*>(p->control))
            slider->set_default_value(slider_position(as_number(p->parameter->default_value), span_of(*p->parameter)));
}

QWidget* ParameterBinding::adjuster() const {
    if (const auto* p = std::get_if<Pair<RangeParameter, QSlider>>(&_pair)) return p->control;
    if (const auto* p = std::get_if<Pair<ListParameter, QComboBox>>(&_pair)) return p->control;
    // A check box has no adjuster, so callers must expect null.
    return nullptr;
}

void update_params_from_controls(const ParameterBindings& bindings) {
    for (const ParameterBinding& binding : bindings) binding.update_param_from_control();
}

void update_controls_from_params(const ParameterBindings& bindings) {
    for (const ParameterBinding& binding : bindings) binding.update_control_from_param();
}

void init_params(const ParameterBindings& bindings) {
    // The parameters come first, so that the controls then copy the values init() leaves.
    for (const ParameterBinding& binding : bindings) binding.parameter().init();
    update_controls_from_params(bindings);
}

void set_sliders_defaults(const ParameterBindings& bindings) {
    for (const ParameterBinding& binding : bindings) binding.set_slider_default();
}

}  // namespace nightloom
