/*
 * Hands session states from the submitting thread to one worker through a map guarded by a mutex,
 * and reports failed writes to the user. One condition variable serves both directions, waking the
 * worker for new states and waiting callers after each write, hence notify_all.
 */
#include "session_autosaver.h"

#include "core/messaging.h"

namespace nightloom {

namespace {
constexpr const char* LOGGER_NAME = "nightloom.session";
}

SessionAutosaver::SessionAutosaver() : _thread([this] { _run(); }) {}

SessionAutosaver::~SessionAutosaver() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

void SessionAutosaver::submit(SavedSession session, const QString& work_folder) {
    {
        std::lock_guard lock(_mutex);
        _waiting.insert_or_assign(work_folder, std::move(session));
    }
    _changed.notify_all();
}

bool SessionAutosaver::wait() {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _waiting.empty() && !_writing; });
    return _last_succeeded;
}

bool SessionAutosaver::busy() {
    const std::lock_guard lock(_mutex);
    return !_waiting.empty() || _writing;
}

void SessionAutosaver::_run() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _changed.wait(lock, [this] { return !_waiting.empty() || _stopping; });
        // Stopping is honoured only once the map is empty, so the destructor's join lasts until
        // the remaining states have been tried.
        if (_waiting.empty()) return;
        auto waiting = _waiting.extract(_waiting.begin());
        const QString folder = waiting.key();
        const SavedSession session = std::move(waiting.mapped());
        // Set before the lock is released: the state has already left the map, and wait() would
        // otherwise take the work for finished during the write.
        _writing = true;
        lock.unlock();
        std::optional<QString> failure;
        try {
            save_session(session, folder);
        } catch (const SessionStoreError& error) {
            failure = QString::fromUtf8(error.what());
        }
        lock.lock();
        _writing = false;
        _last_succeeded = !failure;
        if (failure && !_failure_reported)
            MESSAGE_HUB.dispatch_warning(
                LOGGER_NAME,
                QT_TRANSLATE_NOOP("", "The session could not be saved ({}); the state saved before is kept"),
                {*failure});
        _failure_reported = failure.has_value();
        _changed.notify_all();
    }
}

}  // namespace nightloom
