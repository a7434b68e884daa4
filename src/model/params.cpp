/*
 * Keeps each parameter's current value behind its own mutex, beside a constant default that can be
 * read without locking. Only value() and set_value() take the lock; number(), flag(), init() and
 * is_default() go through them, since the mutex is not recursive and must not be held when they
 * are called.
 */
#include "params.h"

#include "core/trace.h"

#include <algorithm>
#include <cmath>

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}  // namespace

double as_number(const ParameterValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (const auto* i = std::get_if<long long>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return 0.0;
}

QString to_trace_text(const ParameterValue& value) {
    return std::visit([](const auto& v) { return nightloom::to_trace_text(v); }, value);
}

// The default is copied into default_value first and moved into _value last; this relies on
// default_value being declared before _value.
ProcessingParameter::ProcessingParameter(QString name_, QString description_, ParameterValue default_value_)
    : name(std::move(name_)),
      description(std::move(description_)),
      default_value(default_value_),
      _value(std::move(default_value_)) {
    NL_TRACE(this, name, description, default_value);
}

ParameterValue ProcessingParameter::value() const {
    std::lock_guard lock(_mutex);
    return _value;
}

void ProcessingParameter::set_value(ParameterValue value) {
    std::lock_guard lock(_mutex);
    _value = std::move(value);
}

double ProcessingParameter::number() const { return as_number(value()); }

// Any nonzero number counts as set, so 0.5 gives true; a text gives false, because as_number turns
// it into 0.
bool ProcessingParameter::flag() const { return number() != 0.0; }

void ProcessingParameter::init() {
    NL_TRACE(this);
    set_value(default_value);
}

bool ProcessingParameter::is_default() const {
    NL_TRACE(this);
    // One snapshot, so that the type tested and the number compared belong together even if
    // another thread writes meanwhile.
    const ParameterValue current = value();
    if (const auto* number = std::get_if<double>(&current)) {
        // Without this, a text default would be read as 0 and match a current 0.0.
        if (std::holds_alternative<QString>(default_value)) return _trace.result(false);
        const double reference = as_number(default_value);
        // 1.005 against 1.0 differs by 0.005, within 0.01; the relative term takes over above a
        // magnitude of 1e7, giving 0.05 at 5e7.
        const double tolerance = std::max(0.01, 1e-9 * std::max(std::fabs(*number), std::fabs(reference)));
        return _trace.result(std::fabs(*number - reference) <= tolerance);
    }
    // Whole numbers and flags compare by value, as the program's own numbers do.
    if (!std::holds_alternative<QString>(current) && !std::holds_alternative<QString>(default_value))
        return _trace.result(as_number(current) == as_number(default_value));
    // At least one side is a text here, so they match only if both are texts with the same
    // content.
    return _trace.result(current == default_value);
}

RangeParameter::RangeParameter(QString name_, QString description_, ParameterValue default_value_, double minimum_,
                               double maximum_)
    : ProcessingParameter(std::move(name_), std::move(description_), std::move(default_value_)),
      minimum(minimum_),
      maximum(maximum_) {}

ListParameter::ListParameter(QString name_, QString description_, ParameterValue default_value_, QStringList choices_)
    : ProcessingParameter(std::move(name_), std::move(description_), std::move(default_value_)),
      choices(std::move(choices_)) {}

SwitchParameter::SwitchParameter(QString name_, QString description_, bool default_value_)
    : ProcessingParameter(std::move(name_), std::move(description_), default_value_) {}

}  // namespace nightloom
