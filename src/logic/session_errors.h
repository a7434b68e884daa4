#pragma once
// Errors of session control and web server start.

#include "core/code_utilities.h"

#include <stdexcept>

namespace nightloom {

class SessionError : public NightloomException {
public:
    using NightloomException::NightloomException;
};

// A scan, work or web folder that is missing or misplaced; message and details are translated.
class FolderSetupError : public SessionError {
public:
    using SessionError::SessionError;
};

// The web server's port is taken on the host address; nothing was started.
class PortInUseError : public std::runtime_error {
public:
    PortInUseError() : std::runtime_error("") {}
};

// The web server runs, but only on the loopback address: no other machine can reach it.
class WebServerOnLoopback : public std::runtime_error {
public:
    WebServerOnLoopback() : std::runtime_error("") {}
};

}  // namespace nightloom
