/*
 * Stores the new status before emitting, so that directly connected slots already read it through
 * status().
 */
#include "session.h"

#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}

Session::Session(Status status) : _status(status) {}

void Session::set_status(Status status) {
    NL_TRACE(this, static_cast<int>(status));
    _status = status;
    emit status_changed_signal();
}

}  // namespace nightloom
