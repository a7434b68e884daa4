#pragma once
// The base of the program's own error types.

#include <QString>

#include <stdexcept>

namespace nightloom {

// A message for a title, details to explain it. what() says both, so that a handler of any
// std::exception shows the whole of it.
class NightloomException : public std::runtime_error {
public:
    NightloomException(QString message, QString details);

    QString message;
    QString details;
};

}  // namespace nightloom
