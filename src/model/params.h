#pragma once
// Adjustable parameters of the enhancement stages, shared by the stages (which read them
// for every record) and the processing panel (which writes them). Each read and write of a
// value is indivisible.

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <variant>
#include <vector>

namespace nightloom {

using ParameterValue = std::variant<bool, long long, double, QString>;

class ProcessingParameter {
public:
    ProcessingParameter(QString name, QString description, ParameterValue default_value);
    virtual ~ProcessingParameter() = default;

    const QString name;
    const QString description;
    const ParameterValue default_value;

    ParameterValue value() const;
    void set_value(ParameterValue value);
    // Number as double (booleans 0/1); for the stages' arithmetic.
    double number() const;
    bool flag() const;

    void init();
    // Floating values count as default within max(0.01, 1e-9 * magnitude); others must be equal.
    bool is_default() const;

private:
    mutable std::mutex _mutex;
    ParameterValue _value;
};

class RangeParameter : public ProcessingParameter {
public:
    RangeParameter(QString name, QString description, ParameterValue default_value, double minimum, double maximum);
    const double minimum;
    const double maximum;
};

class ListParameter : public ProcessingParameter {
public:
    ListParameter(QString name, QString description, ParameterValue default_value, QStringList choices);
    const QStringList choices;
};

class SwitchParameter : public ProcessingParameter {
public:
    SwitchParameter(QString name, QString description, bool default_value);
};

using ParameterPtr = std::shared_ptr<ProcessingParameter>;
using ParameterList = std::vector<ParameterPtr>;

QString to_trace_text(const ParameterValue& value);
// A value as a number: flags 0 or 1, texts 0.
double as_number(const ParameterValue& value);

}  // namespace nightloom
