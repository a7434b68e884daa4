#pragma once
// Call tracing: a debug line when a traced operation is called and one when it returns.
//
//   QString Foo::bar(int n) {
//       NL_TRACE(this, n);
//       ...
//       return _trace.result(text);   // or just return; void operations log "None"
//   }
//
// The enclosing scope must name its module logger with `LOGGER_NAME`. Above DEBUG the
// trace costs one relaxed level check: the argument texts are built only when written.

#include "log.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace nightloom {

// Text forms of arguments and results; more overloads live beside their types.
QString to_trace_text(const QString& value);
QString to_trace_text(const char* value);
QString to_trace_text(const std::string& value);
QString to_trace_text(bool value);
QString to_trace_text(double value);
QString to_trace_text(const QStringList& values);
QString to_trace_text(const void* object);

template <typename T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)QString to_trace_text(T value) {
    return QString::number(value);
}

template <typename T>
QString to_trace_text(const std::vector<T>& values) {
    QStringList texts;
    for (const auto& value : values) texts << to_trace_text(value);
    return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

template <typename T>
QString to_trace_text(const std::optional<T>& value) {
    return value ? to_trace_text(*value) : QStringLiteral("None");
}

template <typename T>
QString to_trace_text(const std::shared_ptr<T>& value) {
    return value ? to_trace_text(*value) : QStringLiteral("None");
}

template <typename T>
requires std::is_class_v<T> QString to_trace_text(const T* object) {
    return to_trace_text(static_cast<const void*>(object));
}

// "Controller.start_session" out of a compiler's pretty function signature.
QString qualified_name_of(const char* pretty_function);

template <typename... Args>
QString trace_arguments(const Args&... args) {
    QStringList texts{to_trace_text(args)...};
    return QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QStringLiteral(") - {}");
}

class CallTrace {
public:
    template <typename ArgumentsText>
    CallTrace(const NightloomLogAdapter& adapter, const char* pretty_function, ArgumentsText&& arguments_text)
        : _adapter(adapter), _enabled(adapter.is_enabled_for(spdlog::level::debug)) {
        if (!_enabled) return;
        _name = qualified_name_of(pretty_function);
        _adapter.debug(_name + QStringLiteral("() called with : ") + arguments_text());
        _exceptions_at_entry = std::uncaught_exceptions();
        _start = std::chrono::steady_clock::now();
    }
    ~CallTrace() {
        if (_enabled && !_done && std::uncaught_exceptions() == _exceptions_at_entry)
            write_return(QStringLiteral("None"));
    }
    CallTrace(const CallTrace&) = delete;
    CallTrace& operator=(const CallTrace&) = delete;

    template <typename T>
    T result(T value) {
        if (_enabled) write_return(to_trace_text(value));
        return value;
    }

private:
    void write_return(const QString& result_text);

    const NightloomLogAdapter& _adapter;
    bool _enabled;
    bool _done = false;
    int _exceptions_at_entry = 0;
    QString _name;
    std::chrono::steady_clock::time_point _start;
};

}  // namespace nightloom

#define NL_TRACE(...)                                                             \
    static const ::nightloom::NightloomLogAdapter _nl_trace_adapter(LOGGER_NAME); \
    ::nightloom::CallTrace _trace(_nl_trace_adapter, __PRETTY_FUNCTION__,         \
                                  [&] { return ::nightloom::trace_arguments(__VA_ARGS__); })
