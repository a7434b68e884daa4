#pragma once
// Errors of session control.

#include "core/errors.h"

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

}  // namespace nightloom
