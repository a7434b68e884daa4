#pragma once
// Errors of session control.

#include "core/errors.h"

#include <utility>

namespace nightloom {

class SessionError : public NightloomException {
public:
    using NightloomException::NightloomException;
};

enum class SessionFolder { scan, work, web };

// A scan, work or web folder that is missing, misplaced or unwritable; message and details are
// translated. folder: the one to mend, so that the preferences can open on its field.
class FolderSetupError : public SessionError {
public:
    FolderSetupError(SessionFolder folder, QString message, QString details)
        : SessionError(std::move(message), std::move(details)), folder(folder) {}

    SessionFolder folder;
};

}  // namespace nightloom
