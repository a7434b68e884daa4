/*
 * Accepts only the three known statuses and stores before signalling, so directly connected slots
 * already read the new status.
 */
#include "session.h"

#include "core/trace.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.model";
}

Session::Session(int status) : _status(status) {}

void Session::set_status(int status) {
    NL_TRACE(this, status);
    if (status != stopped && status != running && status != paused) return;
    _status = status;
    emit status_changed_signal();
}

}  // namespace nightloom
